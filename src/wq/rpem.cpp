// The RPEM rooted-plant community of chosen bottom cells: shoots, roots, epiphytes and plant
// detritus [g C/m2], grown by light, temperature and nitrogen and phosphorus of the bottom
// water and the sediment pore water, once per water-quality kinetic step after the diagenesis
// step; the exchanges with the bottom water layer [g/m3] and the diagenesis pools; the control
// file wqrpem.inp, the initial state and the restart file WQRPEMRST.OUT.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "grid/restart_fields.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"
#include "wq/sm_reader.hpp"
#include "wq/wq_reader.hpp"

namespace kova {

namespace {

// The two-sided temperature curve: 1 between the optima, a Gaussian fall-off outside.
f32 temperature_curve(f32 t, const Table<f32, 1, 4>& c) {
  f32 f = c(1) > t ? std::exp(-c(3) * (t - c(1)) * (t - c(1))) : 1.0f;
  if (t > c(2)) f = std::exp(-c(4) * (t - c(2)) * (t - c(2)));
  return f;
}

template <int N>
void read_table(SmFile& f, Table<f32, 1, N>& t) {
  ListRead r = f.in.read();
  for (int k = 1; k <= N; ++k) r >> t(k);
  f.check(r);
}

void card(SmFile& f, const char* id) {
  f.set_card(id);
  SEEK(f.in, id);
}

void positive(SmFile& f, const char* name, f32 v) {
  if (!(v > 0.0f)) {
    std::string s = (ListOut() << v).str();
    f.stop(std::string(name) + " =" + s.substr(0, s.size() - 1) + " MUST BE ABOVE 0 (IT DIVIDES)");
  }
}

// The four starting masses of a record (shoots, roots, epiphytes, detritus): none negative.
void check_masses(const SmFile& f, f32 s, f32 r, f32 e, f32 d) {
  if (s >= 0.0f && r >= 0.0f && e >= 0.0f && d >= 0.0f) return;
  const auto t = [](f32 v) {
    std::string x = (ListOut() << v).str();
    return x.substr(0, x.size() - 1);
  };
  f.stop("LINE " + std::to_string(f.in.line_number()) + ": A STARTING MASS IS NEGATIVE (" + t(s) +
         "," + t(r) + "," + t(e) + "," + t(d) + " )");
}

// A pool set from a file or a card holds what it was given: no remainder of earlier steps.
void clear_remainders(i32 l) {
  RPEMSV1REM(l) = RPEMSV2REM(l) = RPEMSV3REM(l) = RPEMSV4REM(l) = 0.0;
}

// Cells of the initial-condition files; a cell listed twice counts once.
void set_cell(i32 l, f32 s, f32 r, f32 e, f32 d) {
  if (!RPEMCELL(l)) RPEMPAREC += 1;
  RPEMSV1(l) = s;
  RPEMSV2(l) = r;
  RPEMSV3(l) = e;
  RPEMSV4(l) = d;
  clear_remainders(l);
  RPEMCELL(l) = b32(true);
}

void initial_cells_sic() {
  SmFile f("wqrpemsic.inp");
  f.open();
  f.skip(6);
  i32 ncell = 0;
  f.read({&ncell});
  for (i32 k = 1; k <= ncell; ++k) {
    i32 i = 0, j = 0;
    f32 s = 0, r = 0, e = 0, d = 0;
    f.read({&i, &j, &s, &r, &e, &d});
    if (i < 1 || i > IC || j < 1 || j > JC || LIJ(i, j) < 2 || LIJ(i, j) > LA) {
      log_warning(" WQRPEMSIC.INP LINE " + std::to_string(f.in.line_number()) + ": (I,J) = (" +
                  std::to_string(i) + "," + std::to_string(j) +
                  ") IS NO WATER CELL; THE RECORD IS NOT USED");
      continue;
    }
    check_masses(f, s, r, e, d);
    set_cell(LIJ(i, j), s, r, e, d);
  }
  f.close();
}

// The form of the pools WRPEMRST writes, "(I6,1P,4E13.5)", and their names in file order.
constexpr restart::Form kE13_5{5, true, "E13.5"};
const char* const kPools[] = {"RPEMSV1", "RPEMSV2", "RPEMSV3", "RPEMSV4"};

// The writer gives each plant cell of the grid one record, in cell order, and counts them on
// the first line (nothing else tells the plant cells of the run that wrote it: the restarted
// run's wqrpem.inp names option 2, not the option that chose those cells): a record of a cell
// outside the grid, a cell given twice or a record left out would give one cell's plants to another
// or let a cell's plants vanish, so each is refused naming the record (its place in the file, after
// the first line) and the cell. A file without the count (an older writer's) is read without the
// last check. The pools are set only once every record has been read.
void initial_cells_rst() {
  SmFile f("wqrpemrst.inp");
  f.open();
  restart::restart_file_read("WQRPEMRST.INP");
  // The first line: the time (not used) and, from files that hold it, the count of records.
  f32 time = 0.0f;
  i32 count = -1;
  {
    ListRead head = f.in.read();
    head >> time;
    const ReadStatus st = head.status();
    if (st == ReadStatus::END) f.stop("WQRPEMRST.INP: THE FILE IS EMPTY");
    if (st != ReadStatus::OK || !std::isfinite(time))
      f.stop("WQRPEMRST.INP: LINE 1: THE TIME IS NOT A FINITE NUMBER");
    const std::string rest = head.left_over();
    if (!rest.empty()) {
      char* end = nullptr;
      const long n = std::strtol(rest.c_str(), &end, 10);
      const bool whole =
          end != rest.c_str() &&
          rest.find_first_not_of(" \t", static_cast<std::size_t>(end - rest.c_str())) ==
              std::string::npos;
      if (!whole || n < 0 || n > LA - 1)
        f.stop("WQRPEMRST.INP: LINE 1: AFTER THE TIME, THE COUNT OF PLANT RECORDS '" + rest +
               "' IS NOT 0 TO LA - 1 = " + std::to_string(LA - 1));
      count = static_cast<i32>(n);
    }
  }
  struct Pools {
    i32 l;
    f32 s, r, e, d;
  };
  std::vector<Pools> read;
  std::vector<i32> record_of(static_cast<std::size_t>(LC) + 1, 0);
  i32 last = 1;  // the cell of the record above
  for (i32 record = 1;; ++record) {
    i32 l = 0;
    ListRead rd = f.in.read();
    rd >> l;
    f32 v[4] = {};
    const restart::FormFault bad = restart::take_reals(rd, v, 4, kE13_5);
    const ReadStatus st = rd.status();
    // The list ends with the file; a record the end cuts short was not written whole.
    if (st == ReadStatus::END && rd.taken() == 0) break;
    const std::string at = "WQRPEMRST.INP: RECORD " + std::to_string(record) +
                           " (CELL L = " + std::to_string(l) + "): ";
    if (st == ReadStatus::END)
      f.stop(at + "THE FILE ENDS INSIDE IT, AFTER " + std::to_string(rd.taken()) +
             " OF ITS 5 VALUES: IT WAS CUT SHORT");
    if (st == ReadStatus::ERROR)
      f.stop("WQRPEMRST.INP: RECORD " + std::to_string(record) + ": READ ERROR");
    if (bad.at >= 0) f.stop(at + kPools[bad.at] + ": " + restart::form_text(bad.text, kE13_5));
    if (l < 2 || l > LA)
      f.stop(at + "L IS NOT A WATER CELL OF THE GRID (2 TO LA = " + std::to_string(LA) +
             "): THE FILE WAS WRITTEN FOR ANOTHER GRID OR IS DAMAGED");
    const i32 twice = record_of[static_cast<std::size_t>(l)];
    if (twice > 0)
      f.stop(at + "RECORD " + std::to_string(twice) +
             " GAVE THE CELL ALREADY (THE WRITER LISTS EACH PLANT CELL ONCE)");
    // The writer lists the cells in their order: a cell before the one above it is a record
    // out of place, which would give one cell's plants to another.
    if (l < last)
      f.stop(at + "IT FOLLOWS THE RECORD OF CELL L = " + std::to_string(last) +
             ": THE RECORDS ARE OUT OF PLACE (THE WRITER LISTS EACH CELL ONCE, IN ORDER)");
    record_of[static_cast<std::size_t>(l)] = record;
    last = l;
    check_masses(f, v[0], v[1], v[2], v[3]);
    read.push_back({l, v[0], v[1], v[2], v[3]});
  }
  if (count >= 0 && static_cast<i32>(read.size()) != count) {
    // The first cell of the grid between two records, or after the last, that none gives.
    i32 gap = 0;
    for (i32 l = 2; l <= LA && gap == 0; ++l)
      if (record_of[static_cast<std::size_t>(l)] == 0) gap = l;
    f.stop("WQRPEMRST.INP: LINE 1 COUNTS " + std::to_string(count) + " PLANT RECORDS, THE FILE " +
           "HOLDS " + std::to_string(read.size()) +
           (gap > 0 && static_cast<i32>(read.size()) < count
                ? ": A RECORD IS MISSING (THE FIRST CELL NONE GIVES IS L = " + std::to_string(gap) +
                      ", I,J = " + std::to_string(IL(gap)) + " " + std::to_string(JL(gap)) + ")"
                : std::string()));
  }
  for (const Pools& p : read) set_cell(p.l, p.s, p.r, p.e, p.d);
  f.close();
}

// The light limitation averaged over the bottom layer for the saturating light is [Ly/day].
f32 light_limit(f32 i0, f32 is, f32 ke1, f32 ke2, f32 h) {
  const f32 kc = static_cast<f32>(KC);
  const f32 a = (kc - 1.0f) / kc, b = 1.0f / kc;
  // With one layer there is no water above the bottom layer: its own coefficient is the mean.
  const f32 kmean = KC == 1 ? ke1 : 0.5f * (ke2 + ke1);
  const f32 x = i0 / is;
  const f32 kbh = kmean * b * h;
  if (kbh < 1.0e-6f) return 2.718f * x * std::exp(-x);
  return 2.718f / kbh * (std::exp(-x * std::exp(-ke1 * h)) - std::exp(-x * std::exp(-ke2 * a * h)));
}

// An implicit divisor 1 - dt g held at 0.1 or more: a net growth near 1/dt would blow up.
f32 divisor(f32 d, i32& clamped) {
  if (d >= 0.1f) return d;
#pragma omp atomic write
  clamped = 1;
  return 0.1f;
}

// Ammonium preference on the pools a (ammonium) and b (nitrate) with half-saturation k.
f32 preference(f32 a, f32 b, f32 k) {
  const f32 s = std::max(a + b, 1.0e-12f);
  return a * b / ((a + k) * (b + k)) + a * k / ((b + k) * s);
}

// The nutrient-to-carbon ratio of new plant tissue: shoot production goes to the shoots at
// their ratio and its share RPEMFROOT to the roots at theirs, so the uptake that pays for it
// is at the mean of the two.
f32 production_ratio(f32 shoot, f32 root) {
  if (shoot == root) return shoot;
  return (1.0f - RPEMFROOT) * shoot + RPEMFROOT * root;
}

// A share x / (y + x) that is 1 when both pools are empty.
f32 share(f32 x, f32 y) { return x + y > 0.0f ? x / (y + x) : 1.0f; }

// The nutrient the root-to-shoot transfer needs beyond what the moved root tissue holds
// [g/m2/day]: the carbon leaves the roots at their ratio and joins the shoots at theirs, so
// the shoots take up the difference with their own uptake (from the water and the pore
// water in the same shares), and give it back there when the roots are the richer.
f32 transfer_demand(i32 l, f32 shoot, f32 root) { return (shoot - root) * RPEMTRF(l); }

void water_exchange(i32 l, f32 dt, f32 s1, f32 e1, f32 d1) {
  const f32 f = dt / (LAYERFRAC(1) * HWQSTEP(l));
  const bool epi = IRPEMEPI >= 1;
  RPEMCRS(l) = RPEMRSS(l) * s1;
  RPEMNRS(l) = RPEMANCS * RPEMCRS(l);
  RPEMPRS(l) = RPEMAPCS * RPEMCRS(l);
  RPEMCMS(l) = (1.0f - RPEMFDET) * RPEMLOSSS * s1;
  RPEMNMS(l) = RPEMANCS * RPEMCMS(l);
  RPEMPMS(l) = RPEMAPCS * RPEMCMS(l);
  RPEMCRE(l) = epi ? RPEMRSE(l) * e1 : 0.0f;
  RPEMNRE(l) = RPEMANCE * RPEMCRE(l);
  RPEMPRE(l) = RPEMAPCE * RPEMCRE(l);
  RPEMCME(l) = epi ? RPEMLOSSE * e1 : 0.0f;
  RPEMNME(l) = RPEMANCE * RPEMCME(l);
  RPEMPME(l) = RPEMAPCE * RPEMCME(l);
  RPEMCDD(l) = RPEMKDET * d1;
  RPEMNDD(l) = RPEMANCS * RPEMCDD(l);
  RPEMPDD(l) = RPEMAPCS * RPEMCDD(l);
  for (i32 k = 1; k <= 3; ++k)
    WQCONC(l, 1, 3 + k) +=
        f * (RPEMFC13(k) * RPEMCRS(l) + RPEMFC13(k + 3) * RPEMCMS(l) + RPEMFC15(k) * RPEMCRE(l) +
             RPEMFC15(k + 3) * RPEMCME(l) + RPEMFC16(k) * RPEMCDD(l));
  for (i32 k = 1; k <= 4; ++k) {
    WQCONC(l, 1, 6 + k) +=
        f * (RPEMFP17(k) * RPEMPRS(l) + RPEMFP17(k + 4) * RPEMPMS(l) + RPEMFP19(k) * RPEMPRE(l) +
             RPEMFP19(k + 4) * RPEMPME(l) + RPEMFP20(k) * RPEMPDD(l));
    WQCONC(l, 1, 10 + k) +=
        f * (RPEMFN21(k) * RPEMNRS(l) + RPEMFN21(k + 4) * RPEMNMS(l) + RPEMFN23(k) * RPEMNRE(l) +
             RPEMFN23(k + 4) * RPEMNME(l) + RPEMFN24(k) * RPEMNDD(l));
  }
  const f32 po4 = WQCONC(l, 1, 10);
  RPEMFPW(l) = share(RPEMKHPS * po4, RPEMKHPW * G2PO4(l));
  const f32 pcs = production_ratio(RPEMAPCS, RPEMAPCR);
  const f32 p = po4 - f * (RPEMAPCE * RPEMGRE(l) * e1 + pcs * RPEMFPW(l) * RPEMGRS(l) * s1 +
                           RPEMFPW(l) * transfer_demand(l, RPEMAPCS, RPEMAPCR));
  WQCONC(l, 1, 10) = std::max(0.0f, p);
  const f32 nh4 = WQCONC(l, 1, 14), no3 = WQCONC(l, 1, 15);
  RPEMFNW(l) = share(RPEMKHNS * (nh4 + no3), RPEMKHNW * (G2NH4(l) + G2NO3(l)));
  RPEMPNS(l) = preference(nh4 + G2NH4(l), no3 + G2NO3(l), RPEMKNPS);
  if (epi) RPEMPNE(l) = preference(nh4, no3, RPEMKNPE);
  const f32 ncs = production_ratio(RPEMANCS, RPEMANCR);
  const f32 up_s =
      ncs * RPEMFNW(l) * RPEMGRS(l) * s1 + RPEMFNW(l) * transfer_demand(l, RPEMANCS, RPEMANCR);
  const f32 up_e = RPEMANCE * RPEMGRE(l) * e1;
  WQCONC(l, 1, 14) = std::max(0.0f, nh4 - f * (RPEMPNE(l) * up_e + RPEMPNS(l) * up_s));
  WQCONC(l, 1, 15) =
      std::max(0.0f, no3 - f * ((1.0f - RPEMPNE(l)) * up_e + (1.0f - RPEMPNS(l)) * up_s));
  WQCONC(l, 1, 19) += f * (RPEMAOCS * RPEMGRS(l) * s1 + RPEMAOCE * RPEMGRE(l) * e1);
}

void sediment_exchange(i32 l, f32 dt, f32 s1, f32 r1) {
  const f32 g = dt / SMHSD(1);
  RPEMCRR(l) = RPEMRSR(l) * r1;
  RPEMCMR(l) = RPEMLOSSR * r1;
  RPEMNRR(l) = RPEMANCR * RPEMCRR(l);
  RPEMNMR(l) = RPEMANCR * RPEMCMR(l);
  RPEMPRR(l) = RPEMAPCR * RPEMCRR(l);
  RPEMPMR(l) = RPEMAPCR * RPEMCMR(l);
  const f32 fg[3] = {RPEMFG1, RPEMFG2, RPEMFG3};
  {
    const f32 x = RPEMFC14(1) * RPEMCRR(l) + RPEMFC14(4) * RPEMCMR(l);
    const f32 y = RPEMFC14(2) * RPEMCRR(l) + RPEMFC14(5) * RPEMCMR(l);
    const f32 z = RPEMFC14(3) * RPEMCRR(l) + RPEMFC14(6) * RPEMCMR(l);
    for (i32 c = 1; c <= 3; ++c) GPOC(l, c) += fg[c - 1] * g * x;
    GPOC(l, 1) += g * y + g * z;
  }
  auto nutrient = [&](const Table<f32, 1, 8>& fr, f32 resp, f32 loss, FArray<f32, 2>& pool,
                      FArray<f32, 1>& inorganic) {
    const f32 x = fr(1) * resp + fr(5) * loss, y = fr(2) * resp + fr(6) * loss;
    const f32 z = fr(3) * resp + fr(7) * loss, w = fr(4) * resp + fr(8) * loss;
    for (i32 c = 1; c <= 3; ++c) pool(l, c) += fg[c - 1] * g * x;
    pool(l, 1) += g * y + g * z;
    inorganic(l) += g * w;
  };
  nutrient(RPEMFP18, RPEMPRR(l), RPEMPMR(l), GPOP, G2PO4);
  nutrient(RPEMFN22, RPEMNRR(l), RPEMNMR(l), GPON, G2NH4);
  // The pore-water share of the shoot uptake, at the ratios of the tissue it builds (as the
  // water's share), the pools floored at zero like the water's.
  const f32 grow = RPEMGRS(l) * s1;
  const f32 pcs = production_ratio(RPEMAPCS, RPEMAPCR), ncs = production_ratio(RPEMANCS, RPEMANCR);
  const f32 tp = transfer_demand(l, RPEMAPCS, RPEMAPCR),
            tn = transfer_demand(l, RPEMANCS, RPEMANCR);
  const f32 ps = 1.0f - RPEMFPW(l), ns = 1.0f - RPEMFNW(l);
  G2PO4(l) = std::max(0.0f, G2PO4(l) - (g * pcs * ps * grow + g * ps * tp));
  G2NH4(l) =
      std::max(0.0f, G2NH4(l) - (g * ncs * RPEMPNS(l) * ns * grow + g * RPEMPNS(l) * ns * tn));
  G2NO3(l) = std::max(0.0f, G2NO3(l) - (g * ncs * (1.0f - RPEMPNS(l)) * ns * grow +
                                        g * (1.0f - RPEMPNS(l)) * ns * tn));
}

void rpem_cell(i32 l, f32 dt, f32 i0, i32& clamped) {
  const bool epi = IRPEMEPI >= 1;
  const f32 x = (WQCELL7(l) - TEMTBLMIN) / TEMTBLSTEP;
  i32 it = 1 + static_cast<i32>(std::round(x));
  it = std::min(std::max(it, 1), NWQTEMP);
  RPEMFTPS(l) = RPEMTBPS(it);
  RPEMFTPE(l) = RPEMTBPE(it);
  RPEMFTRS(l) = RPEMTBRS(it);
  RPEMFTRE(l) = RPEMTBRE(it);
  RPEMFTRR(l) = RPEMTBRR(it);

  const f32 nw = WQCONC(l, 1, 14) + WQCONC(l, 1, 15);
  const f32 ns = G2NH4(l) + G2NO3(l);
  const f32 neff = nw + (RPEMKHNW / RPEMKHNS) * ns;
  const f32 peff = (RPEMKHPW / RPEMKHPS) * G2PO4(l) + WQCELLK2(l, 1);
  RPEMFNS(l) = std::min(neff / (RPEMKHNW + neff), peff / (RPEMKHPW + peff));
  if (epi) {
    const f32 pd = WQCELLK2(l, 1);
    RPEMFNE(l) = std::min(pd / (pd + RPEMKHPE + 1.0e-18f), nw / (RPEMKHNE + nw + 1.0e-18f));
  }

  const f32 h = HWQSTEP(l);
  const f32 a = static_cast<f32>(KC - 1) / static_cast<f32>(KC), b = 1.0f / static_cast<f32>(KC);
  RPEMKE2(l) = KC >= 2 ? WQLIGHTB(l, 2) : 0.0f;
  RPEMKE1(l) = WQLIGHTB(l, 1);
  const f32 s = RPEMSV1(l), r = RPEMSV2(l), e = RPEMSV3(l), d = RPEMSV4(l);
  if (epi) {
    RPEMISE(l) = RPEMISATE;
    RPEMFIE(l) = light_limit(i0, RPEMISE(l), RPEMKE1(l), RPEMKE2(l), h);
    RPEMKE1(l) = RPEMKE1(l) + RPEMKEEPI * b * h * e / RPEMEPIREF;
  }
  RPEMISS(l) = RPEMISATS;
  RPEMFIS(l) = light_limit(i0, RPEMISS(l), RPEMKE1(l), RPEMKE2(l), h);
  if (IRPEMTRAN == 2) RPEMIBL(l) = std::exp(-RPEMKE2(l) * a * h) * i0;

  RPEMGRS(l) = RPEMPMAXS * RPEMFTPS(l) * RPEMFNS(l) * RPEMFIS(l) * std::exp(-RPEMKSHADE * s);
  RPEMRSS(l) = RPEMRESPS * RPEMFTRS(l);
  RPEMRSR(l) = RPEMRESPR * RPEMFTRR(l);
  if (epi) {
    RPEMGRE(l) = RPEMPMAXE * RPEMFTPE(l) * RPEMFNE(l) * RPEMFIE(l);
    RPEMRSE(l) = RPEMRESPE * RPEMFTRE(l);
  }
  if (IRPEMTRAN == 0)
    RPEMTRF(l) = RPEMTRAN0;
  else if (IRPEMTRAN == 1)
    RPEMTRF(l) = (RPEMSRRATIO * r - s) * RPEMTRANK;
  else if (IRPEMTRAN == 2)
    RPEMTRF(l) = RPEMTRANMAX * RPEMIBL(l) / (RPEMIBL(l) + RPEMKHTRAN);

  const f32 gs = (1.0f - RPEMFROOT) * RPEMGRS(l) - RPEMRSS(l) - RPEMLOSSS;
  f32 s1 = (s + dt * RPEMTRF(l)) / divisor(1.0f - dt * gs, clamped);
  const bool floored = !(s1 >= 0.2f);
  s1 = std::max(s1, 0.2f);
  const f32 lr = RPEMRSR(l) + RPEMLOSSR;
  const f32 r1 = (r + dt * RPEMFROOT * RPEMGRS(l) * s1 - dt * RPEMTRF(l)) / (1.0f + dt * lr);
  f32 e1 = e;
  const f32 ge = RPEMGRE(l) - RPEMRSE(l) - RPEMLOSSE;
  if (epi) e1 = e / divisor(1.0f - dt * ge, clamped);
  const f32 d1 = (d + dt * RPEMFDET * RPEMLOSSS * s1) / (1.0f + dt * RPEMKDET);
  // The exchanges book the fluxes of the new pools s1, r1, e1, d1; each pool takes exactly
  // that change, which its 32-bit value rounds to whole units of its own size: the rest is
  // kept in the pool's double-precision remainder (RPEMSV1REM ... RPEMSV4REM) and carried to
  // the next step, so that a change below half a unit is not lost or made.
  const f64 dtd = dt;
  auto total = [l](const FArray<f32, 1>& pool, const FArray<f64, 1>& rem) {
    return store_total(pool(l), rem(l));
  };
  if (floored) {
    RPEMSV1(l) = s1;  // the floor itself makes shoots
    RPEMSV1REM(l) = 0.0;
  } else {
    store_set_signed(RPEMSV1(l), RPEMSV1REM(l),
                     total(RPEMSV1, RPEMSV1REM) + dtd * RPEMTRF(l) + dtd * gs * s1);
  }
  store_set_signed(RPEMSV2(l), RPEMSV2REM(l),
                   total(RPEMSV2, RPEMSV2REM) + dtd * RPEMFROOT * RPEMGRS(l) * s1 -
                       dtd * RPEMTRF(l) - dtd * lr * r1);
  if (epi) store_set_signed(RPEMSV3(l), RPEMSV3REM(l), total(RPEMSV3, RPEMSV3REM) + dtd * ge * e1);
  store_set_signed(
      RPEMSV4(l), RPEMSV4REM(l),
      total(RPEMSV4, RPEMSV4REM) + dtd * RPEMFDET * RPEMLOSSS * s1 - dtd * RPEMKDET * d1);
  if (IRPEMWC == 0) water_exchange(l, dt, s1, e1, d1);
  if (IRPEMSED == 0 && IWQBEN == 1) sediment_exchange(l, dt, s1, r1);
}

}  // namespace

// The values of card c of wqrpem.inp that cannot be negative, checked right after the card is
// read: starting masses, stoichiometric ratios, rates, half-saturations, light coefficients, the
// curvatures of the temperature curves (a negative one would make the curve grow away from its
// optimum) and the shares of the product cards. Fractions of one mass lie in 0..1.
void check_card(const SmFile& f, int c) {
  using wq::refuse_negatives;
  const auto shares = [&](const auto& t, int n) {
    for (int k = 1; k <= n; ++k)
      wq::refuse_negative(f, std::string("VALUE ") + std::to_string(k), t(k));
  };
  switch (c) {
    case 1:
      refuse_negatives(f, {{"RPEMSV1IC", RPEMSV1IC},
                           {"RPEMSV2IC", RPEMSV2IC},
                           {"RPEMSV3IC", RPEMSV3IC},
                           {"RPEMSV4IC", RPEMSV4IC}});
      break;
    case 2:
      refuse_negatives(f, {{"RPEMAOCS", RPEMAOCS},
                           {"RPEMAOCE", RPEMAOCE},
                           {"RPEMANCS", RPEMANCS},
                           {"RPEMANCR", RPEMANCR},
                           {"RPEMANCE", RPEMANCE},
                           {"RPEMAPCS", RPEMAPCS},
                           {"RPEMAPCR", RPEMAPCR},
                           {"RPEMAPCE", RPEMAPCE}});
      break;
    case 3:
      refuse_negatives(f, {{"RPEMPMAXS", RPEMPMAXS},
                           {"RPEMRESPS", RPEMRESPS},
                           {"RPEMLOSSS", RPEMLOSSS},
                           {"RPEMKNPS", RPEMKNPS},
                           {"RPEMKSHADE", RPEMKSHADE}});
      wq::refuse_outside_share(f, "RPEMFROOT", RPEMFROOT);
      wq::refuse_outside_share(f, "RPEMFDET", RPEMFDET);
      break;
    case 4:
      refuse_negatives(
          f, {{"RPEMRESPR", RPEMRESPR}, {"RPEMLOSSR", RPEMLOSSR}, {"RPEMKDET", RPEMKDET}});
      break;
    case 5:
      refuse_negatives(f, {{"RPEMTRAN0", RPEMTRAN0},
                           {"RPEMTRANK", RPEMTRANK},
                           {"RPEMSRRATIO", RPEMSRRATIO},
                           {"RPEMTRANMAX", RPEMTRANMAX},
                           {"RPEMKHTRAN", RPEMKHTRAN}});
      break;
    case 6:
      refuse_negatives(f, {{"RPEMPMAXE", RPEMPMAXE},
                           {"RPEMRESPE", RPEMRESPE},
                           {"RPEMLOSSE", RPEMLOSSE},
                           {"RPEMKNPE", RPEMKNPE}});
      break;
    case 7:
      refuse_negatives(f, {{"RPEMKHNW", RPEMKHNW},
                           {"RPEMKHNS", RPEMKHNS},
                           {"RPEMKHNE", RPEMKHNE},
                           {"RPEMKHPW", RPEMKHPW},
                           {"RPEMKHPS", RPEMKHPS},
                           {"RPEMKHPE", RPEMKHPE}});
      break;
    case 8:
      refuse_negatives(f, {{"RPEMKTPS1", RPEMTCPS(3)},
                           {"RPEMKTPS2", RPEMTCPS(4)},
                           {"RPEMKTPE1", RPEMTCPE(3)},
                           {"RPEMKTPE2", RPEMTCPE(4)}});
      break;
    case 9:
      wq::refuse_negative(f, "RPEMKEEPI", RPEMKEEPI);
      break;
    case 11:
      refuse_negatives(f, {{"RPEMKTRS1", RPEMTCRS(3)},
                           {"RPEMKTRS2", RPEMTCRS(4)},
                           {"RPEMKTRR1", RPEMTCRR(3)},
                           {"RPEMKTRR2", RPEMTCRR(4)}});
      break;
    case 12:
      refuse_negatives(f, {{"RPEMKTRE1", RPEMTCRE(3)}, {"RPEMKTRE2", RPEMTCRE(4)}});
      break;
    case 13:
      return shares(RPEMFC13, 6);
    case 14:
      return shares(RPEMFC14, 6);
    case 15:
      return shares(RPEMFC15, 6);
    case 16:
      return shares(RPEMFC16, 3);
    case 17:
      return shares(RPEMFP17, 8);
    case 18:
      return shares(RPEMFP18, 8);
    case 19:
      return shares(RPEMFP19, 8);
    case 20:
      return shares(RPEMFP20, 4);
    case 21:
      return shares(RPEMFN21, 8);
    case 22:
      return shares(RPEMFN22, 8);
    case 23:
      return shares(RPEMFN23, 8);
    case 24:
      return shares(RPEMFN24, 4);
    case 25:
      refuse_negatives(f, {{"RPEMFG1", RPEMFG1}, {"RPEMFG2", RPEMFG2}, {"RPEMFG3", RPEMFG3}});
      break;
    default:
      break;
  }
}

void INIT_RPEMVARS() {
  for (state::ArrayInfo* a : state::registry()) {
    const std::string_view n = a->name;
    if (n.substr(0, 4) == "RPEM" && a->allocated()) a->release(), a->allocate();
  }
  RPEMFIRST = b32(true);
  RPEMCLAMPLOG = 0;
}

void RPEMINP() {
  console(" WQ: WQRPEM.INP - RPEM CONTROL FILE");
  SmFile f("wqrpem.inp");
  f.open();
  card(f, "C0");
  f.skip();
  card(f, "C1");
  f.read(
      {&RPEMPAR4, &IRPEMWC, &IRPEMSED, &HRPEMIC, &RPEMSV1IC, &RPEMSV2IC, &RPEMSV3IC, &RPEMSV4IC});
  check_card(f, 1);
  card(f, "C2");
  f.read({&RPEMAOCS, &RPEMAOCE, &RPEMANCS, &RPEMANCR, &RPEMANCE, &RPEMAPCS, &RPEMAPCR, &RPEMAPCE});
  check_card(f, 2);
  card(f, "C3");
  f32 unused = 0;
  f.read(
      {&RPEMPMAXS, &RPEMFROOT, &RPEMRESPS, &RPEMLOSSS, &RPEMFDET, &RPEMKNPS, &RPEMKSHADE, &unused});
  check_card(f, 3);
  card(f, "C4");
  f.read({&RPEMRESPR, &RPEMLOSSR, &RPEMKDET});
  check_card(f, 4);
  card(f, "C5");
  f.read({&IRPEMTRAN, &RPEMTRAN0, &RPEMTRANK, &RPEMSRRATIO, &RPEMTRANMAX, &RPEMKHTRAN});
  check_card(f, 5);
  card(f, "C6");
  f.read({&IRPEMEPI, &RPEMPMAXE, &RPEMRESPE, &RPEMLOSSE, &RPEMKNPE});
  check_card(f, 6);
  card(f, "C7");
  f.read({&RPEMKHNW, &RPEMKHNS, &RPEMKHNE, &RPEMKHPW, &RPEMKHPS, &RPEMKHPE});
  check_card(f, 7);
  card(f, "C8");
  {
    ListRead r = f.in.read();
    for (int k = 1; k <= 4; ++k) r >> RPEMTCPS(k);
    for (int k = 1; k <= 4; ++k) r >> RPEMTCPE(k);
    f.check(r);
  }
  check_card(f, 8);
  card(f, "C9");
  f32 u1 = 0, u2 = 0;
  f.read({&u1, &u2, &RPEMKEEPI, &RPEMEPIREF, &RPEMISATS, &RPEMISATE});
  check_card(f, 9);
  card(f, "C10");
  {
    i32 i = 0;
    f.read({&i, &u1, &u2});
  }
  card(f, "C11");
  {
    ListRead r = f.in.read();
    for (int k = 1; k <= 4; ++k) r >> RPEMTCRS(k);
    for (int k = 1; k <= 4; ++k) r >> RPEMTCRR(k);
    f.check(r);
  }
  check_card(f, 11);
  card(f, "C12");
  read_table(f, RPEMTCRE);
  check_card(f, 12);
  card(f, "C13");
  read_table(f, RPEMFC13);
  check_card(f, 13);
  card(f, "C14");
  read_table(f, RPEMFC14);
  check_card(f, 14);
  card(f, "C15");
  read_table(f, RPEMFC15);
  check_card(f, 15);
  card(f, "C16");
  read_table(f, RPEMFC16);
  check_card(f, 16);
  card(f, "C17");
  read_table(f, RPEMFP17);
  check_card(f, 17);
  card(f, "C18");
  read_table(f, RPEMFP18);
  check_card(f, 18);
  card(f, "C19");
  read_table(f, RPEMFP19);
  check_card(f, 19);
  card(f, "C20");
  read_table(f, RPEMFP20);
  check_card(f, 20);
  card(f, "C21");
  read_table(f, RPEMFN21);
  check_card(f, 21);
  card(f, "C22");
  read_table(f, RPEMFN22);
  check_card(f, 22);
  card(f, "C23");
  read_table(f, RPEMFN23);
  check_card(f, 23);
  card(f, "C24");
  read_table(f, RPEMFN24);
  check_card(f, 24);
  card(f, "C25");
  f.read({&RPEMFG1, &RPEMFG2, &RPEMFG3});
  check_card(f, 25);
  card(f, "C26");
  {
    i32 v[4] = {};
    f.read({&v[0], &v[1], &v[2], &v[3], &NRPEMTS, &RPEMPARF0});
  }
  if (NRPEMTS < 0 || NRPEMTS > LCDIM)
    f.stop("NRPEMTS = " + std::to_string(NRPEMTS) +
           " IS NOT 0 TO LCDIM = " + std::to_string(LCDIM));
  card(f, "C27");
  for (i32 n = 1; n <= NRPEMTS; ++n) {
    i32 i = 0, j = 0;
    f.read({&i, &j});
    RPEMTSI(n) = i;
    RPEMTSJ(n) = j;
    if (i < 1 || i > IC || j < 1 || j > JC) {
      log_warning(" WQRPEM.INP CARD C27 LINE " + std::to_string(n) + ": (I,J) = (" +
                  std::to_string(i) + "," + std::to_string(j) + ") IS OFF THE GRID");
      RPEMTSL(n) = 0;
      continue;
    }
    RPEMTSL(n) = LIJ(i, j);
  }
  f.close();
  // Divisors of the step.
  f.set_card("C7");
  positive(f, "RPEMKHNS", RPEMKHNS);
  positive(f, "RPEMKHPS", RPEMKHPS);
  f.set_card("C9");
  positive(f, "RPEMISATS", RPEMISATS);
  if (IRPEMEPI >= 1) {
    positive(f, "RPEMISATE", RPEMISATE);
    positive(f, "RPEMEPIREF", RPEMEPIREF);
  }

  for (i32 l = 1; l <= LC; ++l) {
    RPEMSV1(l) = RPEMSV2(l) = RPEMSV3(l) = RPEMSV4(l) = 0.0f;
    clear_remainders(l);
    RPEMCELL(l) = b32(false);
  }
  if (RPEMPAR4 == 0) {
    for (i32 l = 1; l <= LC; ++l)
      if (HRPEMIC >= HCELLINIT(l)) {
        RPEMSV1(l) = RPEMSV1IC;
        RPEMSV2(l) = RPEMSV2IC;
        RPEMSV3(l) = RPEMSV3IC;
        RPEMSV4(l) = RPEMSV4IC;
        RPEMCELL(l) = b32(true);
      }
    RPEMPAREC = LA - 1;
  } else {
    RPEMPAREC = 0;
    if (RPEMPAR4 == 1) initial_cells_sic();
    if (RPEMPAR4 == 2) initial_cells_rst();
  }

  f32 t = TEMTBLMIN;
  for (i32 i = 1; i <= NWQTEMP; ++i) {
    RPEMTBPS(i) = temperature_curve(t, RPEMTCPS);
    RPEMTBPE(i) = temperature_curve(t, RPEMTCPE);
    RPEMTBRS(i) = temperature_curve(t, RPEMTCRS);
    RPEMTBRE(i) = temperature_curve(t, RPEMTCRE);
    RPEMTBRR(i) = temperature_curve(t, RPEMTCRR);
    t = t + TEMTBLSTEP;
  }
}

void CAL_RPEM() {
  if (RPEMFIRST) RPEMFIRST = b32(false);
  const bool guard_obc = IRPEMWC == 0 && NOPENBC > 0;
  if (guard_obc)
    for (i32 i = 1; i <= NOPENBC; ++i)
      for (i32 j = 1; j <= NWQCONST; ++j) RPEMOBC(i, j) = WQCONC(LTRANMASK(i), 1, j);
  const f32 dt = DTWQACT;
  const f32 i0 = RADWT0 * RADCURR + RADWT1 * RADPREV1 + RADWT2 * RADPREV2;
  i32 clamped = 0;
  blocks_parallel(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
    for (i32 l = b.first; l <= b.last; ++l) {
      RPEMACTIVE(l) = b32(RPEMCELL(l) && CELLWET(l));
      if (RPEMACTIVE(l)) rpem_cell(l, dt, i0, clamped);
    }
  });
  if (guard_obc)
    for (i32 i = 1; i <= NOPENBC; ++i)
      for (i32 j = 1; j <= NWQCONST; ++j) WQCONC(LTRANMASK(i), 1, j) = RPEMOBC(i, j);
  if (clamped != 0 && RPEMCLAMPLOG == 0) {
    RPEMCLAMPLOG = 1;
    log_warning(
        "RPEM: A NET SHOOT OR EPIPHYTE GROWTH NEAR 1/DT: ITS IMPLICIT DIVISOR IS HELD AT "
        "0.1 (FIRST AT ITNWQ = " +
        std::to_string(ITNWQ) + ")");
  }
}

// The first line holds the time and the count of plant records that follow, so that a reader
// can tell a file that lost a record from one of fewer plant cells.
void WRPEMRST() {
  ReplaceFile o(out_path("WQRPEMRST.OUT"));
  i32 cells = 0;
  for (i32 l = 2; l <= LA; ++l) cells += RPEMCELL(l) ? 1 : 0;
  o.write(Fmt("(F12.4,I8)") << sm_time(TIMEUNITSEC) << cells);
  for (i32 l = 2; l <= LA; ++l)
    if (RPEMCELL(l))
      o.write(Fmt("(I6,1P,4E13.5)") << l << RPEMSV1(l) << RPEMSV2(l) << RPEMSV3(l) << RPEMSV4(l));
  o.commit();
}

}  // namespace kova
