// Cards C1 to C8 of KOVA.INP: the run title, the time-stepping loop, restart and
// diagnostic switches, the external-mode solver, the physics options, the table of
// constituent groups, the step counts and the time base. The first cards the reader
// takes.
#include <algorithm>
#include <string>

#include "input/card.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

void card_c1(InputFile& in, Text<80>& title) {
  Card card(in, "1");
  title = card.text_line();
  echo_card_header(card);
  kova_out().write(Fmt("(A80)") << title);
}

void card_c1a(InputFile& in) {
  Card card(in, "1A");
  CardRow r = card.row();
  r >> C1AV1 >> C1AV2 >> C1AV3 >> TIMELOOPOPT >> BEDINITOPT;
  r.done();
}

void card_c2(InputFile& in) {
  Card card(in, "2");
  CardRow r = card.row();
  r >> RESTARTINMODE >> RESTARTOUTMODE >> RESIDOPT3;
  r.skip_int();
  r >> AVBOPT >> PUVOPT >> NEGDEPOPT >> RUNDIAGOPT >> BALANCESWITCH;
  r.skip_int();
  r >> SHOWSW;
  // The echo shows the switch as written; a negative one turns the diagnostics on.
  r.echo();
  if (RUNDIAGOPT < 0) {
    IDEBUG = true;
    RUNDIAGOPT = 0;
    console(" DEBUG ON");
  } else {
    IDEBUG = false;
    console(" DEBUG OFF");
  }
  r.check();
}

void card_c3(InputFile& in) {
  Card card(in, "3");
  CardRow r = card.row();
  r >> RELAXFAC >> RSQ_TOL >> SOLVERMAXIT >> SOLVERTYPE >> C3V5 >> C3V6 >> C3V7 >> C3V8 >> C3V9 >>
      PUV9OPT >> C3V11;
  r.status();
  // At least one step at the fixed step before dynamic stepping; the echo shows it so.
  C3V7 = std::max<i32>(1, C3V7);
  r.done();
  // Value 5 weights the new level of the two-time-level external step; 0 keeps the trapezoidal
  // step.
  EXTWEIGHT = C3V5 == 0.0f ? 0.5f : C3V5;
  if (!(EXTWEIGHT >= 0.5f && EXTWEIGHT <= 1.0f))
    card.stop(
        "VALUE 5 (THE WEIGHT OF THE NEW LEVEL IN THE EXTERNAL STEP) MUST BE 0 OR FROM 0.5 "
        "TO 1");
  if (SOLVERTYPE != 0 && SOLVERTYPE != 9 && SOLVERTYPE != 99 && SOLVERTYPE != 9999)
    card.stop("INVALID IRVEC");
}

void card_c4(InputFile& in) {
  Card card(in, "4");
  CardRow r = card.row();
  r >> ISLTMT >> MMTOPT >> C4OPT3 >> C4OPT4 >> IC4V5 >> IC4V6 >> C4V7 >> C4OPT8;
  r.done();
}

// Card C5 values 5 and 7, the wetting and drying, against the values a time loop knows (card C1A
// value 4 has been read): 0 off; 1 to 98 the one-way dry-cell test, on both loops; 99 the
// iterative face test, which only the two-level loop has; the negative of any of them the same
// with the cut-off of dry cells; value 7 = 1 the same as value 5 = -1.
void check_wetting_and_drying(const Card& card) {
  const std::string typed = std::to_string(WETDRY);
  const i32 size = WETDRY < 0 ? -WETDRY : WETDRY;
  if (C5OPT7 != 0 && C5OPT7 != 1)
    card.stop("VALUE 7 (C5OPT7) = " + std::to_string(C5OPT7) +
              " MUST BE 0 OR 1: 1 SELECTS THE WETTING AND DRYING OF VALUE 5 = -1");
  if (C5OPT7 == 1 && size > 1)
    card.stop(
        "VALUE 7 (C5OPT7) = 1 SELECTS THE WETTING AND DRYING OF VALUE 5 = -1, BUT VALUE 5 "
        "(WETDRY) IS " +
        typed + ": SET VALUE 5 TO 0, 1 OR -1, OR VALUE 7 TO 0");
  if (WETDRY < -99 || WETDRY > 99)
    card.stop("VALUE 5 (WETDRY) = " + typed +
              " IS NO WETTING-AND-DRYING OPTION: 0 OFF, 1 TO 98 THE DRY-CELL TEST, 99 THE "
              "ITERATIVE FACE TEST (TWO-LEVEL LOOP), A NEGATIVE VALUE THE SAME WITH THE CUT-OFF "
              "OF DRY CELLS");
  if (size == 99 && TIMELOOPOPT == 0)
    card.stop("VALUE 5 (WETDRY) = " + typed +
              " SELECTS THE ITERATIVE FACE TEST, WHICH THE THREE-LEVEL LOOP (CARD C1A VALUE 4 = "
              "0) DOES NOT HAVE: USE 1 TO 98 (THE DRY-CELL TEST) OR THE TWO-LEVEL LOOP");
}

void card_c5(InputFile& in) {
  Card card(in, "5");
  CardRow r = card.row();
  r >> MOMOPT >> HDIFFOPT >> ISDISP >> WASP_OPTION >> WETDRY >> C5OPT6 >> C5OPT7 >> VEGOPTION >>
      TBXYOPT >> BSTRESSOPT >> C5OPT11 >> MOMOPT12;
  r.done();
  if (HDIFFOPT < 0 || HDIFFOPT > 2)
    card.stop("VALUE 2 (HDIFFOPT) = " + std::to_string(HDIFFOPT) +
              " IS NO HORIZONTAL MOMENTUM DIFFUSION OPTION: 0 OFF, 1 ON, 2 ON WITH THE SIDE-WALL "
              "DRAG");
  check_wetting_and_drying(card);
  WETDRYNEG = 0;
  if (WETDRY < 0) {
    WETDRY = -WETDRY;
    WETDRYNEG = 1;
  }
  if (WASP_OPTION == 99) ICM_LINK = 1;
  // Value 7 = 1 stands for value 5 = -1: the dry-cell test with the cut-off of dry cells.
  if (C5OPT7 == 1) {
    WETDRY = 1;
    WETDRYNEG = 1;
  }
  if (WASP_OPTION == 10) RCA_LINK = 1;
  WAVEFIRST = 0;
  HIADVFLAG = 0;
}

void card_c6(InputFile& in) {
  Card card(in, "6");
  card.rows_on(RowLines::One);
  for (int k = 0; k <= 8; ++k) {
    CardRow r = card.row();
    r >> ISTRAN(k) >> IGRPOPT(k) >> ISADVSCHEME(k) >> ICORRPASS(k) >> ILIMITPASS(k) >> IC6COL6(k) >>
        IC6COL7(k) >> IC6COL8(k) >> RSTOVERRIDE(k) >> IGRPRSTOUT(k);
    r.status();
    // Row 0 counts too, although the flow is not a transported group.
    if (ISADVSCHEME(k) > 3) HIADVFLAG = 1;
    r.done();
    // Schemes above 5 exist for none of the groups the transport driver advects: the group
    // would never move.
    const bool advected = (k >= 1 && k <= 3) || (k >= 5 && k <= 7);
    if (advected && ISTRAN(k) == 1 && ISADVSCHEME(k) > 5)
      card.stop("ADVECTION SCHEME ISADVSCHEME = " + std::to_string(ISADVSCHEME(k)) + " OF ROW " +
                std::to_string(k) + " IS ABOVE 5: NO SCHEME WOULD ADVECT THE GROUP");
    // Larvae and water quality always move by the standard step: a higher-order scheme chosen
    // for them would silently not run.
    if ((k == 4 || k == 8) && ISTRAN(k) >= 1 && (ISADVSCHEME(k) == 4 || ISADVSCHEME(k) == 5))
      card.stop("ADVECTION SCHEME ISADVSCHEME = " + std::to_string(ISADVSCHEME(k)) + " OF ROW " +
                std::to_string(k) + " IS NOT AVAILABLE: GROUP " + std::to_string(k) +
                " IS ALWAYS MOVED BY THE STANDARD SCHEME (0 TO 3)");
  }
  ANYTRAN = 0;
  for (int k = 1; k <= 8; ++k)
    if (ISTRAN(k) > 0) ANYTRAN = 1;
}

void card_c7(InputFile& in) {
  Card card(in, "7");
  CardRow r = card.row();
  r >> NPERIODS >> NSTEPSPERIOD >> NWINSTART >> NWINLEN >> C7V5 >> NBALSTEPS >> C7V7 >> C7V8 >>
      NAVGINT >> NDTMULT >> DRYLOSSOPT;
  r.done();
}

void card_c8(InputFile& in) {
  Card card(in, "8");
  CardRow r = card.row();
  r >> TIMEUNITSEC >> STARTTIME >> REFPERIOD >> IC8V4 >> C8OPT5 >> C8OPT6 >> CFLOPT >> CFLOPT2 >>
      DTSAFETY >> DHDT_LIMIT_FLAG;
  r.done();
  DYNSTEP_FLAG = DTSAFETY > 0.0f ? 1 : 0;
  if (TIMELOOPOPT == 0) DYNSTEP_FLAG = 0;
}

}  // namespace

void read_cards_c01_c08(InputFile& in, Text<80>& title) {
  card_c1(in, title);
  card_c1a(in);
  card_c2(in);
  card_c3(in);
  card_c4(in);
  card_c5(in);
  card_c6(in);
  card_c7(in);
  card_c8(in);
}

}  // namespace kova
