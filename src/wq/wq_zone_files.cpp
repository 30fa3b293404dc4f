// Inputs by parameter zone and day: the algal-kinetics file AGRFN (RWQAGR) and the settling
// file STLFN (RWQSTL), each a sequence of blocks headed by the day from which they hold and
// read one block at a time, the file kept open at the next block; and the benthic-flux file
// BENFN (RWQBEN2), read from its start up to the current day at every call, spread over the
// cells by their mud fraction.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "input/sidefile.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"
#include "wq/wq_reader.hpp"

namespace kova {
namespace {

using wq::bare_name;

// Each WqReader keeps a reference to the TextOut it was made with, so agr must stay paired with
// agr_out and stl with stl_out. The outputs are declared first and therefore destroyed after the
// readers. A null reader means that the next call opens its file from the start.
struct ZoneFiles {
  TextOut agr_out, stl_out;
  std::unique_ptr<wq::WqReader> agr, stl;
};
state::RunWork<ZoneFiles> zone_files{"RWQAGR"};

// The next-day line of a block, (I7,1X,A3): the day and the tag.
void next_day_line(wq::WqReader& f, TextOut& out, i32& day, std::string& tag) {
  // Columns 1 to 7 hold the day, column 8 is passed over and columns 9 to 11 hold the tag: "
  // 30 END" gives day 30 and tag "END". A blank day field counts as day 0.
  const std::string line = f.next_line();
  const std::string field = line.substr(0, std::min<std::size_t>(7, line.size()));
  const std::size_t b = field.find_first_not_of(' ');
  i32 d = 0;
  if (b != std::string::npos) {
    try {
      std::size_t used = 0;
      d = std::stoi(field.substr(b), &used);
      // stoi stops at the first character that is not a digit, so "12.5" would pass as 12; the
      // ".5" left over is thrown into the same handler as text that does not convert or a number
      // too large.
      if (field.substr(b + used).find_first_not_of(' ') != std::string::npos) throw 0;
    } catch (...) {
      f.stop("THE DAY OF THE NEXT BLOCK (COLUMNS 1 TO 7) IS NOT AN INTEGER");
    }
  }
  // The tag is padded to three columns because the caller compares it with "END" exactly; a short
  // line gives a blank tag.
  tag = line.size() > 8 ? line.substr(8, 3) : std::string();
  tag.resize(3, ' ');
  out.write(Fmt("(I7,1X,A3)") << d << tag);
  day = d;
}

// One call reads one block. On entry day is the day of the block about to be read; on return it is
// the day on the line that closes the block. The three title lines are read only when the file is
// opened, and later calls go on where the last one stopped.
template <class Record>
void read_block(std::unique_ptr<wq::WqReader>& keep, TextOut& out, const Text<50>& fname, i32& day,
                const char* label, i32& sw, Record&& record) {
  out.open_or_stop(out_path("WQ3D.OUT"), FileMode::Append);
  if (!keep) {
    keep = std::make_unique<wq::WqReader>(out, bare_name(fname));
    keep->open();
    std::string title[3];
    for (std::string& t : title) t = keep->text79();
    out.line(" ");
    for (const std::string& t : title) out.line(t);
  }
  wq::WqReader& f = *keep;
  out.write(Fmt("(/,A24,I5,A24)") << label << day << " TH DAY FROM MODEL START");
  f.skip(1);
  f.echo_text();
  for (i32 z = 1; z <= IWQZ; ++z) record(f, out, z);
  // Kept because next_day_line overwrites day, and the order check below needs both days.
  const i32 from = day;
  std::string tag;
  next_day_line(f, out, day, tag);
  // "END" drops the reader and sets the caller's switch (IWQAGR or IWQSTL) to 0, while the values
  // just read stay in place. The day on an END line is not compared with the block's own.
  if (tag == "END") {
    keep.reset();
    sw = 0;
  } else if (day <= from) {
    f.stop("THE NEXT BLOCK'S DAY " + std::to_string(day) + " IS NOT AFTER THE DAY " +
           std::to_string(from) + " OF THIS BLOCK (TAG '" + tag + "', NOT 'END')");
  }
  out.close();
}

// A day as the echo writes it, (F10.5).
std::string f10(f32 v) {
  std::string s = fmt("(F10.5)", v);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Fluxes are indexed by zone number, from 1; zones holds the zone number of each record in file
// order, for the echo. The arrays outlive a call, so a zone that a block does not name keeps its
// earlier values, or 0 if it never had one.
struct BenWork {
  std::vector<i32> zones;
  std::vector<f32> fpo4, fnh4, fno3, fsad, fcod, fsod;
};
state::RunWork<BenWork> ben{"RWQBEN2"};

}  // namespace

void RWQAGR(i32& day) {
  read_block(zone_files->agr, zone_files->agr_out, AGRFN, day, "* ALGAL KINETIC VALUE AT", IWQAGR,
             [](wq::WqReader& f, TextOut& out, i32 z) {
               // The record's position selects the zone z; the M read from the file is only
               // echoed.
               i32 m = 0;
               f32 v[13] = {};
               ListRead r = f.in.read();
               r >> m;
               r.items(v, 13);
               f.check(r);
               // check() looks at the read status and at surplus values, so a record with too few
               // is caught by this count: M and 13 make 14.
               if (r.taken() != 14) f.stop("A ZONE RECORD HOLDS M AND 13 VALUES");
               wq::check_algal_rates(f, v);
               PMC(z) = v[0], PMD(z) = v[1], PMG(z) = v[2], PMM(z) = v[3];
               BMRC(z) = v[4], BMRD(z) = v[5], BMRG(z) = v[6], BMRM(z) = v[7];
               PRRC(z) = v[8], PRRD(z) = v[9], PRRG(z) = v[10], PRRM(z) = v[11];
               EXTBASE(z) = v[12];
               Fmt e("(I8,14F8.3)");
               e << m;
               e.items(v, 13);
               out.write(e);
             });
}

void RWQSTL(i32& day) {
  read_block(zone_files->stl, zone_files->stl_out, STLFN, day, "* SETTLING VELOCITY AT  ", IWQSTL,
             [](wq::WqReader& f, TextOut& out, i32 z) {
               i32 m = 0;
               f32 v[7] = {};
               ListRead r = f.in.read();
               r >> m;
               r.items(v, 7);
               f.check(r);
               if (r.taken() != 8) f.stop("A ZONE RECORD HOLDS M AND 7 VALUES");
               // As on card C45: only the algae may rise.
               wq::refuse_negatives(f, {{"WSRP", v[3]}, {"WSLP", v[4]}, {"WSS", v[5]}});
               // WQSETLSCAL has no zone index: each record replaces it, and the last zone's value
               // stands after the block.
               WSC(z) = v[0], WSD(z) = v[1], WSG(z) = v[2], WSRP(z) = v[3], WSLP(z) = v[4];
               WSS(z) = v[5], WQSETLSCAL = v[6];
               Fmt e("(I3,10F8.3)");
               e << m;
               e.items(v, 7);
               out.write(e);
             });
}

// Fluxes hold as steps, without interpolation in time. With blocks at days 0, 30 and 60 and t =
// 45, the first two are read in turn, day 30 stays in force and BENDAYNEXT becomes 60.
void RWQBEN2(f32 t) {
  BenWork& w = *ben;
  const std::size_t nz = static_cast<std::size_t>(NWQBENDIM) + 1;
  if (w.zones.empty()) {
    w.zones.assign(nz, 0);
    for (auto* v : {&w.fpo4, &w.fnh4, &w.fno3, &w.fsad, &w.fcod, &w.fsod}) v->assign(nz, 0.0f);
  }
  TextOut out;
  out.open_or_stop(out_path("WQ3D.OUT"), FileMode::Append);
  const std::string name = bare_name(BENFN);
  wq::WqReader f(out, name);
  f.open();
  std::string title[3];
  for (std::string& s : title) s = f.text79();
  out.line(" ");
  for (const std::string& s : title) out.line(s);
  // The titles were read only for the echo; the comment skip starts again from the top of the
  // file.
  f.in.rewind();
  set_skipcomm_copy(&out);
  SKIPCOMM(f.in, '#');
  // The copy target is a local object, so its pointer must be withdrawn before this function
  // returns.
  set_skipcomm_copy(nullptr);
  i32 nzones = 0;
  {
    ListRead r = f.in.read();
    r >> nzones;
    f.check(r);
  }
  if (nzones < 0 || nzones > NWQBENDIM)
    f.stop("NUMBER OF BENTHIC FLUX ZONES " + std::to_string(nzones) + " IS NOT IN 0 TO " +
           std::to_string(NWQBENDIM) + " (NWQBEN OF CARD C02)");
  out.write(Fmt("(' * BENTHIC FLUXES AT     ',F10.5,' DAYS OF MODEL RUN',/,"
                "' NUMBER OF BENTHIC FLUX ZONES = ',I4)")
            << t << nzones);
  f32 applied = 0.0f;
  bool any = false;
  bool at_end = false;
  for (;;) {
    f32 bday = 0.0f;
    {
      // Comment lines may stand between the blocks and after the last one.
      if (!skip_to_data(f.in)) {
        at_end = true;
        break;
      }
      ListRead r = f.in.read();
      r >> bday;
      const ReadStatus s = r.status();
      if (s == ReadStatus::END && r.taken() == 0) {
        at_end = true;
        break;
      }
      f.check(r);
    }
    // The first block may have any day, since applied is then only its initial 0. The negated test
    // also refuses a day that is not a number.
    if (any && !(bday > applied))
      f.stop("BLOCK DAY " + f10(bday) + " IS NOT AFTER THE DAY " + f10(applied) +
             " OF THE BLOCK BEFORE IT");
    // Set before the test, so that on leaving the loop it holds the day of the first block not yet
    // due. A block whose day equals t is still applied.
    BENDAYNEXT = bday;
    if (BENDAYNEXT > t) break;
    for (i32 i = 1; i <= nzones; ++i) {
      i32 m = 0;
      f32 v[6] = {};
      ListRead r = f.in.read();
      r >> m;
      r.items(v, 6);
      const ReadStatus s = r.status();
      if (s == ReadStatus::END)
        f.stop("THE BLOCK OF DAY " + f10(bday) + " ENDS AFTER " + std::to_string(i - 1) +
               " OF ITS " + std::to_string(nzones) + " ZONE RECORDS");
      if (s == ReadStatus::ERROR || r.taken() != 7) f.stop("READ ERROR IN A ZONE RECORD");
      f.refuse_values_left(r, 7);
      if (m < 1 || m > NWQBENDIM)
        f.stop("ZONE " + std::to_string(m) + " IS NOT IN 1 TO " + std::to_string(NWQBENDIM));
      // Records may come in any zone order; if a block names a zone twice, the later record wins.
      const std::size_t z = static_cast<std::size_t>(m);
      w.fpo4[z] = v[0], w.fnh4[z] = v[1], w.fno3[z] = v[2];
      w.fsad[z] = v[3], w.fcod[z] = v[4], w.fsod[z] = v[5];
      w.zones[static_cast<std::size_t>(i)] = m;
    }
    applied = bday;
    any = true;
  }
  if (at_end) {
    out.write(Fmt("(/,/,' ************* WARNING *************',/,"
                  "' END-OF-FILE ENCOUNTERED IN FILE: ',A20,/,/,"
                  "' BENTHIC FLUXES SET TO VALUES CORRESPONDING ',' TO LAST DAY IN FILE.',/)")
              << BENFN.view().substr(0, 20));
    // With no later block to wait for, the next day becomes the start time plus NPERIODS reference
    // periods, turned from seconds into days.
    BENDAYNEXT = (TIMEUNITSEC * STARTTIME + static_cast<f32>(NPERIODS) * REFPERIOD) / 86400.0f;
  }
  out.write(Fmt("(/,' DAY IN BENTHIC FLUX FILE: ',F10.5,/,"
                "'    ZONE    FPO4    FNH4    FNO3    FSAD    FCOD    FSOD')")
            << applied);
  for (i32 i = 1; i <= nzones; ++i) {
    const std::size_t z = static_cast<std::size_t>(w.zones[static_cast<std::size_t>(i)]);
    out.write(Fmt("(I8,10F8.3)") << static_cast<i32>(z) << w.fpo4[z] << w.fnh4[z] << w.fno3[z]
                                 << w.fsad[z] << w.fcod[z] << w.fsod[z]);
  }
  for (i32 l = 2; l <= LA; ++l) {
    const f32 s = WQBENMUD(l);
    const std::size_t z1 = static_cast<std::size_t>(WQBENZONE(l, 1));
    const std::size_t z2 = static_cast<std::size_t>(WQBENZONE(l, 2));
    // A negative zone number turns into a huge unsigned value in the cast, so the upper bound
    // catches it too.
    if (z1 < 1 || z1 >= nz || z2 < 1 || z2 >= nz)
      fatal_stop("CELL " + std::to_string(l) + " HAS BENTHIC ZONES " + std::to_string(z1) + ", " +
                 std::to_string(z2) + " OUTSIDE 1 TO " + std::to_string(NWQBENDIM) +
                 "\n IN FILE WQBENMAP.INP");
    // The mud fraction s weights the first zone and the rest goes to the second: s = 0.25 with
    // fluxes 0.08 and 0.04 gives 0.02 + 0.03 = 0.05.
    const auto mix = [&](const std::vector<f32>& v) { return v[z1] * s + (1.0f - s) * v[z2]; };
    // The BENFLUX numbers do not follow the column order of the file, so each pairing here must be
    // kept as it is.
    BENFLUX5(l) = mix(w.fpo4);
    BENFLUX2(l) = mix(w.fnh4);
    BENFLUX3(l) = mix(w.fno3);
    BENFLUX6(l) = mix(w.fsad);
    BENFLUX1(l) = mix(w.fcod);
    BENFLUX4(l) = mix(w.fsod);
  }
}

}  // namespace kova
