// The RPEM rooted-plant community of chosen bottom cells: shoots, roots, epiphytes and plant
// detritus [g C/m2], grown by light, temperature and nitrogen and phosphorus of the bottom
// water and the sediment pore water, once per water-quality kinetic step after the diagenesis
// step; the exchanges with the bottom water layer [g/m3] and the diagenesis pools; the control
// file wqrpem.inp, the initial state and the restart file WQRPEMRST.OUT.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/common.hpp"
#include "common/exact_store.hpp"
#include "grid/restart_fields.hpp"
#include "state/state.hpp"
#include "transport/settling.hpp"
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

// What is wrong with the text of a restart record's cell field that does not read as an
// integer.
std::string cell_fault(const std::string& t) {
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v)) return "IS NOT A NUMBER";
  if (v != std::floor(v)) return "IS NOT A WHOLE NUMBER: IT NAMES NO CELL";
  if (t.find_first_not_of("+-0123456789") == std::string::npos)
    return "IS OUTSIDE THE WATER CELLS OF THE GRID (2 TO LA = " + std::to_string(LA) + ")";
  return "IS NOT WRITTEN AS A WHOLE NUMBER (THE WRITER GIVES L AS AN INTEGER OF 6 COLUMNS)";
}

// The form of the pools WRPEMRST writes, "(I6,1P,4E16.8)" (nine digits, every 32-bit value bit
// for bit; the "(I6,1P,4E13.5)" of earlier writers is read too), and their names in file order.
constexpr restart::Form kE16_8{8, true, "E16.8"};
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
  restart::FileForms forms(kE16_8, kE13_5);
  i32 last = 1;  // the cell of the record above
  for (i32 record = 1;; ++record) {
    i32 l = 0;
    ListRead rd = f.in.read();
    rd >> l;
    const bool cell_read = rd.taken() == 1;
    const std::string cell_text = cell_read ? std::string() : std::string(rd.last_text());
    f32 v[4] = {};
    const restart::FormFault bad = forms.take_reals(rd, v, 4);
    // The text of a value that did not read, before the read lets go of its line.
    const std::string failed(rd.last_text());
    const int taken = rd.taken();
    const ReadStatus st = rd.status();
    // The list ends with the file; a record the end cuts short was not written whole.
    if (st == ReadStatus::END && rd.taken() == 0) break;
    const std::string at = "WQRPEMRST.INP: RECORD " + std::to_string(record) +
                           " (CELL L = " + std::to_string(l) + "): ";
    if (st == ReadStatus::END)
      f.stop(at + "THE FILE ENDS INSIDE IT, AFTER " + std::to_string(rd.taken()) +
             " OF ITS 5 VALUES: IT WAS CUT SHORT");
    if (st == ReadStatus::ERROR) {
      const std::string line = " (LINE " + std::to_string(f.in.line_number()) + ")";
      if (!cell_read)
        f.stop("WQRPEMRST.INP: RECORD " + std::to_string(record) + line + ": THE CELL L = '" +
               cell_text + "' " + cell_fault(cell_text));
      f.stop(at.substr(0, at.size() - 2) + line + ": " + kPools[std::clamp(taken - 1, 0, 3)] +
             " = '" + failed + "' IS NOT A NUMBER");
    }
    if (bad.at >= 0)
      f.stop(at + kPools[bad.at] + ": " + restart::form_text(bad.text, forms.form()));
    // The writer gives each record its cell and four pools: a value more is no record of it
    // (a fifth pool, a decimal comma that split one value in two).
    if (const std::string note = rd.values_left_note(5); !note.empty())
      f.stop(at.substr(0, at.size() - 2) + " (LINE " + std::to_string(f.in.line_number()) +
             "): " + note);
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
    // The cells in order: a lost record leaves a cell without one between two records (the first
    // such cell is named), or before the first record or after the last.
    std::string gap;
    if (static_cast<i32>(read.size()) < count && !read.empty()) {
      const i32 first = read.front().l, last = read.back().l;
      for (i32 l = first + 1; l < last && gap.empty(); ++l)
        if (record_of[static_cast<std::size_t>(l)] == 0)
          gap =
              ": A RECORD IS MISSING (THE FIRST CELL BETWEEN TWO RECORDS THAT NONE GIVES IS L = " +
              std::to_string(l) + ", I,J = " + std::to_string(IL(l)) + " " + std::to_string(JL(l)) +
              ")";
      if (gap.empty())
        gap = ": A RECORD IS MISSING BEFORE THE FIRST, OF CELL L = " + std::to_string(first) +
              ", OR AFTER THE LAST, OF CELL L = " + std::to_string(last);
    } else if (static_cast<i32>(read.size()) < count) {
      gap = ": EVERY RECORD IS MISSING";
    }
    f.stop("WQRPEMRST.INP: LINE 1 COUNTS " + std::to_string(count) + " PLANT RECORDS, THE FILE " +
           "HOLDS " + std::to_string(read.size()) + gap);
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

// The non-negative part of a pool: a value the kinetics or the transport left below 0 holds
// nothing the plants could take or weigh.
f32 held(f32 v) { return v > 0.0f ? v : 0.0f; }

// Ammonium preference on the pools a (ammonium) and b (nitrate) with half-saturation k, of their
// non-negative parts: 0 (all nitrate) to 1 (all ammonium). With k = 0 the plants take ammonium
// wherever there is any.
f32 preference(f32 a, f32 b, f32 k) {
  a = held(a);
  b = held(b);
  if (!(k > 0.0f)) return a > 0.0f ? 1.0f : 0.0f;
  const f32 s = std::max(a + b, 1.0e-12f);
  const f32 p = a * b / ((a + k) * (b + k)) + a * k / ((b + k) * s);
  return std::min(std::max(p, 0.0f), 1.0f);
}

// A share x / (y + x) of two non-negative parts that is 1 when both pools are empty.
f32 share(f32 x, f32 y) { return x + y > 0.0f ? x / (y + x) : 1.0f; }

// A pool of the bottom water or of the diagenesis bed the plants trade with: its 32-bit value,
// its remainder and the thickness over which its concentration holds its mass [m]. Every change
// goes through the pair, so what a pool gains or gives is what the plants lost or gained.
struct Pool {
  f32* value = nullptr;
  f64* rem = nullptr;
  f64 h = 1.0;
  f64 mass() const { return store_total(*value, *rem) * h; }        // [g/m2]
  f64 there() const { return std::max(0.0, mass()); }               // what it can give [g/m2]
  void add(f64 m) const { store_add_signed(*value, *rem, m / h); }  // m [g/m2]
};

// The pools one nutrient of one consumer's uptake comes from, at most four, with the shares of
// the demand each is asked for.
struct Sources {
  const Pool* pool[4] = {};
  f64 share[4] = {};
  int n = 0;
  void add(const Pool* p, f64 w) {
    pool[n] = p;
    share[n] = w;
    ++n;
  }
  f64 there() const {
    f64 s = 0.0;
    for (int i = 0; i < n; ++i) s += pool[i]->there();
    return s;
  }
  // The part of a demand these sources are asked for: the shares of an exchange that is off
  // are not booked against any pool.
  f64 part() const {
    f64 s = 0.0;
    for (int i = 0; i < n; ++i) s += share[i];
    return s;
  }
};

// Takes demand [g/m2] from the sources, each at its share as far as it holds it; the part a
// source cannot give is asked of the others that still hold some, in proportion to their shares
// (or to what they hold where those are 0), until the demand is met: the demand never exceeds
// what the sources hold together (the caller limits it). A negative demand (tissue that gives
// back, a transfer to poorer tissue) goes to the sources at their shares. Each source gives
// exactly what it is booked, so the plants gain what the pools lose.
void take(const Sources& s, f64 demand) {
  if (s.n == 0 || demand == 0.0) return;
  if (demand < 0.0) {
    f64 w = 0.0;
    for (int i = 0; i < s.n; ++i) w += s.share[i];
    for (int i = 0; i < s.n; ++i) s.pool[i]->add(-demand * (w > 0.0 ? s.share[i] / w : 1.0 / s.n));
    return;
  }
  f64 cap[4], got[4] = {};
  for (int i = 0; i < s.n; ++i) cap[i] = s.pool[i]->there();
  f64 left = demand;
  for (int round = 0; round <= s.n && left > 0.0; ++round) {
    f64 w = 0.0, room = 0.0;
    for (int i = 0; i < s.n; ++i)
      if (got[i] < cap[i]) {
        w += s.share[i];
        room += cap[i] - got[i];
      }
    if (room <= 0.0) break;
    f64 given = 0.0;
    for (int i = 0; i < s.n; ++i) {
      if (!(got[i] < cap[i])) continue;
      const f64 ask = w > 0.0 ? left * s.share[i] / w : left * (cap[i] - got[i]) / room;
      const f64 g = std::min(ask, cap[i] - got[i]);
      got[i] += g;
      given += g;
    }
    left -= given;
    // What rounding leaves of the demand goes to the first source with room.
    if (left > 0.0 && left <= 1.0e-12 * demand)
      for (int i = 0; i < s.n; ++i)
        if (cap[i] - got[i] >= left) {
          got[i] += left;
          left = 0.0;
          break;
        }
  }
  for (int i = 0; i < s.n; ++i) {
    if (got[i] == 0.0) continue;
    // A source given up whole holds exactly nothing, not the last place of the division.
    if (got[i] == cap[i])
      store_set_signed(*s.pool[i]->value, *s.pool[i]->rem, 0.0);
    else
      s.pool[i]->add(-got[i]);
  }
}

// The share 0..1 of a consumer's production that the sources of one nutrient can pay for: 1
// where they hold the demand or it gives back.
f64 payable(const Sources& s, f64 demand) {
  if (!(demand > 0.0)) return 1.0;
  const f64 there = s.there();
  return there >= demand ? 1.0 : there / demand;
}

// What the exchanges of one cell move over the step, from the new pools s1, r1, e1, d1 [g C/m2]
// and the rates of the step, in double precision.
struct CellStep {
  f64 dt = 0;  // [day]
  f64 s1 = 0, r1 = 0, e1 = 0, d1 = 0;
  f64 grow_s = 0, grow_e = 0;  // shoot and epiphyte production over the step [g C/m2]
  f64 transfer = 0;            // root-to-shoot transfer over the step [g C/m2]
};

// The shares of one flux among its pools, from value first of a product card on, n of them, each
// over their double-precision sum: the pools take exactly the flux, which the 32-bit shares of a
// split that the reader took as 1 would miss by their rounding. A group of zeros (the epiphytes'
// cards without epiphytes) splits nothing.
struct Split {
  f64 v[4] = {};
  template <int N>
  Split(const Table<f32, 1, N>& t, int first, int n) {
    const int m = std::min({n, N - first + 1, 4});
    f64 sum = 0.0;
    for (int k = 0; k < m; ++k) sum += f64(t(first + k));
    for (int k = 0; k < m; ++k) v[k] = sum > 0.0 ? f64(t(first + k)) / sum : 0.0;
  }
  f64 operator()(int k) const { return v[k - 1]; }  // k = 1 .. n
};

// Release of the shoots, epiphytes and detritus to the bottom water (Pools w by constituent).
void water_release(i32 l, const CellStep& c, Pool* w) {
  const bool epi = IRPEMEPI >= 1;
  RPEMCRS(l) = RPEMRSS(l) * f32(c.s1);
  RPEMNRS(l) = RPEMANCS * RPEMCRS(l);
  RPEMPRS(l) = RPEMAPCS * RPEMCRS(l);
  RPEMCMS(l) = (1.0f - RPEMFDET) * RPEMLOSSS * f32(c.s1);
  RPEMNMS(l) = RPEMANCS * RPEMCMS(l);
  RPEMPMS(l) = RPEMAPCS * RPEMCMS(l);
  RPEMCRE(l) = epi ? RPEMRSE(l) * f32(c.e1) : 0.0f;
  RPEMNRE(l) = RPEMANCE * RPEMCRE(l);
  RPEMPRE(l) = RPEMAPCE * RPEMCRE(l);
  RPEMCME(l) = epi ? RPEMLOSSE * f32(c.e1) : 0.0f;
  RPEMNME(l) = RPEMANCE * RPEMCME(l);
  RPEMPME(l) = RPEMAPCE * RPEMCME(l);
  RPEMCDD(l) = RPEMKDET * f32(c.d1);
  RPEMNDD(l) = RPEMANCS * RPEMCDD(l);
  RPEMPDD(l) = RPEMAPCS * RPEMCDD(l);
  // The carbon of each source over the step, formed in double precision as the plants' pools
  // lose it; its nitrogen and phosphorus at the tissue's ratios.
  const f64 crs = c.dt * f64(RPEMRSS(l)) * c.s1;
  const f64 cms = c.dt * (1.0 - f64(RPEMFDET)) * f64(RPEMLOSSS) * c.s1;
  const f64 cre = epi ? c.dt * f64(RPEMRSE(l)) * c.e1 : 0.0;
  const f64 cme = epi ? c.dt * f64(RPEMLOSSE) * c.e1 : 0.0;
  const f64 cdd = c.dt * f64(RPEMKDET) * c.d1;
  const f64 ncs = RPEMANCS, nce = RPEMANCE, pcs = RPEMAPCS, pce = RPEMAPCE;
  const Split c_rs(RPEMFC13, 1, 3), c_ms(RPEMFC13, 4, 3), c_re(RPEMFC15, 1, 3),
      c_me(RPEMFC15, 4, 3), c_dd(RPEMFC16, 1, 3);
  const Split p_rs(RPEMFP17, 1, 4), p_ms(RPEMFP17, 5, 4), p_re(RPEMFP19, 1, 4),
      p_me(RPEMFP19, 5, 4), p_dd(RPEMFP20, 1, 4);
  const Split n_rs(RPEMFN21, 1, 4), n_ms(RPEMFN21, 5, 4), n_re(RPEMFN23, 1, 4),
      n_me(RPEMFN23, 5, 4), n_dd(RPEMFN24, 1, 4);
  for (i32 k = 1; k <= 3; ++k)
    w[3 + k].add(c_rs(k) * crs + c_ms(k) * cms + c_re(k) * cre + c_me(k) * cme + c_dd(k) * cdd);
  for (i32 k = 1; k <= 4; ++k) {
    w[6 + k].add(p_rs(k) * pcs * crs + p_ms(k) * pcs * cms + p_re(k) * pce * cre +
                 p_me(k) * pce * cme + p_dd(k) * pcs * cdd);
    w[10 + k].add(n_rs(k) * ncs * crs + n_ms(k) * ncs * cms + n_re(k) * nce * cre +
                  n_me(k) * nce * cme + n_dd(k) * ncs * cdd);
  }
}

// Release of the roots to the diagenesis classes and layer-2 pools.
void bed_release(i32 l, const CellStep& c, f64 hs, const Pool& g2po4, const Pool& g2nh4) {
  RPEMCRR(l) = RPEMRSR(l) * f32(c.r1);
  RPEMCMR(l) = RPEMLOSSR * f32(c.r1);
  RPEMNRR(l) = RPEMANCR * RPEMCRR(l);
  RPEMNMR(l) = RPEMANCR * RPEMCMR(l);
  RPEMPRR(l) = RPEMAPCR * RPEMCRR(l);
  RPEMPMR(l) = RPEMAPCR * RPEMCMR(l);
  const f64 crr = c.dt * f64(RPEMRSR(l)) * c.r1, cmr = c.dt * f64(RPEMLOSSR) * c.r1;
  const f64 g = f64(RPEMFG1) + f64(RPEMFG2) + f64(RPEMFG3);
  const f64 fg[3] = {g > 0.0 ? f64(RPEMFG1) / g : 0.0, g > 0.0 ? f64(RPEMFG2) / g : 0.0,
                     g > 0.0 ? f64(RPEMFG3) / g : 0.0};
  {
    // The carbon classes keep no remainder: carbon is not held to a book.
    const Split r(RPEMFC14, 1, 3), m(RPEMFC14, 4, 3);
    const f64 x = r(1) * crr + m(1) * cmr;
    const f64 y = r(2) * crr + m(2) * cmr;
    const f64 z = r(3) * crr + m(3) * cmr;
    for (i32 k = 1; k <= 3; ++k) GPOC(l, k) = f32(f64(GPOC(l, k)) + fg[k - 1] * x / hs);
    GPOC(l, 1) = f32(f64(GPOC(l, 1)) + (y + z) / hs);
  }
  auto nutrient = [&](const Table<f32, 1, 8>& fr, f64 ratio, FArray<f32, 2>& cls,
                      FArray<f64, 2>& rem, const Pool& inorganic) {
    const f64 resp = ratio * crr, loss = ratio * cmr;
    const Split r(fr, 1, 4), m(fr, 5, 4);
    const f64 x = r(1) * resp + m(1) * loss, y = r(2) * resp + m(2) * loss;
    const f64 z = r(3) * resp + m(3) * loss, w = r(4) * resp + m(4) * loss;
    for (i32 k = 1; k <= 3; ++k) store_add_signed(cls(l, k), rem(l, k), fg[k - 1] * x / hs);
    store_add_signed(cls(l, 1), rem(l, 1), (y + z) / hs);
    inorganic.add(w);
  };
  nutrient(RPEMFP18, RPEMAPCR, GPOP, GPOPREM, g2po4);
  nutrient(RPEMFN22, RPEMANCR, GPON, GPONREM, g2nh4);
}

// The pools one cell trades with over a step, and the sources of the shoots' phosphorus and
// nitrogen among them at the shares of the step (none where both exchanges are off).
struct Trade {
  Pool w[20];
  Pool g2po4, g2nh4, g2no3;
  Sources p, n;
  Trade() = default;
  Trade(const Trade&) = delete;  // the sources point into the pools
};

// One cell's exchanges after the implicit pools: the releases to the bottom water and the bed,
// then the uptake of the epiphytes (from the water) and of the shoots (from the water and the
// pore water at the shares of the step), each limited to what its pools hold, and last the
// plants' pools, which gain the production their uptake paid for. Returns the shares of the
// potential production of shoots and epiphytes that the nutrients paid for.
void exchanges(i32 l, CellStep& c, Trade& t, f64& paid_s, f64& paid_e) {
  const bool epi = IRPEMEPI >= 1;
  const bool water = IRPEMWC == 0;
  const bool bed = IRPEMSED == 0 && IWQBEN == 1;
  Pool* const w = t.w;
  if (water) {
    const f64 h = layer_thickness(l, 1);
    for (i32 m = 4; m <= 19; ++m) w[m] = {&WQCONC(l, 1, m), &WQCONCREM(l, 1, m), h};
    water_release(l, c, w);
    // The shares of the shoot uptake taken from the water, with the water after its release.
    const f32 po4 = held(WQCONC(l, 1, 10));
    RPEMFPW(l) = share(RPEMKHPS * po4, RPEMKHPW * held(G2PO4(l)));
    const f32 nh4 = held(WQCONC(l, 1, 14)), no3 = held(WQCONC(l, 1, 15));
    RPEMFNW(l) = share(RPEMKHNS * (nh4 + no3), RPEMKHNW * (held(G2NH4(l)) + held(G2NO3(l))));
    RPEMPNS(l) = preference(nh4 + held(G2NH4(l)), no3 + held(G2NO3(l)), RPEMKNPS);
    if (epi) RPEMPNE(l) = preference(nh4, no3, RPEMKNPE);
  }
  Pool &g2po4 = t.g2po4, &g2nh4 = t.g2nh4, &g2no3 = t.g2no3;
  if (bed) {
    const f64 hs = SMHSD(ISMZMAP(l));
    g2po4 = {&G2PO4(l), &G2PO4REM(l), hs};
    g2nh4 = {&G2NH4(l), &G2NH4REM(l), hs};
    g2no3 = {&G2NO3(l), &G2NO3REM(l), hs};
    bed_release(l, c, hs, g2po4, g2nh4);
  }

  // Epiphytes: their nutrients from the water alone.
  paid_e = 1.0;
  if (epi && water) {
    Sources p, n;
    p.add(&w[10], 1.0);
    n.add(&w[14], RPEMPNE(l));
    n.add(&w[15], 1.0 - f64(RPEMPNE(l)));
    const f64 dp = f64(RPEMAPCE) * c.grow_e, dn = f64(RPEMANCE) * c.grow_e;
    paid_e = std::min(payable(p, dp), payable(n, dn));
    take(p, paid_e * dp);
    take(n, paid_e * dn);
  }
  // Shoots: new tissue to the shoots and, at its share RPEMFROOT, to the roots, each at its own
  // ratio, and the root-to-shoot transfer at the difference of the two ratios.
  paid_s = 1.0;
  {
    const f64 froot = RPEMFROOT;
    const f64 pcs = (1.0 - froot) * f64(RPEMAPCS) + froot * f64(RPEMAPCR);
    const f64 ncs = (1.0 - froot) * f64(RPEMANCS) + froot * f64(RPEMANCR);
    const f64 dp = pcs * c.grow_s + (f64(RPEMAPCS) - f64(RPEMAPCR)) * c.transfer;
    const f64 dn = ncs * c.grow_s + (f64(RPEMANCS) - f64(RPEMANCR)) * c.transfer;
    const f64 fpw = RPEMFPW(l), fnw = RPEMFNW(l), pns = RPEMPNS(l);
    Sources &p = t.p, &n = t.n;
    if (water) {
      p.add(&w[10], fpw);
      n.add(&w[14], fnw * pns);
      n.add(&w[15], fnw * (1.0 - pns));
    }
    if (bed) {
      p.add(&g2po4, 1.0 - fpw);
      n.add(&g2nh4, (1.0 - fnw) * pns);
      n.add(&g2no3, (1.0 - fnw) * (1.0 - pns));
    }
    // Without either exchange the plants trade with no pool.
    if (water || bed) {
      const f64 ap = p.part() * dp, an = n.part() * dn;
      paid_s = std::min(payable(p, ap), payable(n, an));
      take(p, paid_s * ap);
      take(n, paid_s * an);
    }
  }
  if (water) w[19].add(f64(RPEMAOCS) * paid_s * c.grow_s + f64(RPEMAOCE) * paid_e * c.grow_e);
}

// The floor of the shoots [g C/m2].
constexpr f32 kShootFloor = 0.2f;

// Lifts shoots that the step leaves below their floor: the shortfall comes first from the roots
// (what they hold after the step), as a further root-to-shoot transfer whose nitrogen and
// phosphorus at the difference of the two tissues' ratios the shoot sources settle, as they do
// for the transfer, then from the shoot sources as uptake of new tissue at the shoots' ratios;
// each as far as the sources can pay. A share of an exchange that is off is asked of no pool,
// as for the production. Returns the carbon taken from the roots and from the pools; what
// neither pays leaves the shoots below their floor.
void hold_floor(const Trade& t, f64 shoots, f64 roots, f64& from_roots, f64& from_pools) {
  from_roots = from_pools = 0.0;
  const f64 need = f64(kShootFloor) - shoots;
  if (!(need > 0.0)) return;
  const f64 ncs = RPEMANCS, ncr = RPEMANCR, pcs = RPEMAPCS, pcr = RPEMAPCR;
  const f64 moved = std::min(need, std::max(roots, 0.0));
  if (moved > 0.0) {
    const f64 dp = t.p.part() * (pcs - pcr) * moved, dn = t.n.part() * (ncs - ncr) * moved;
    const f64 paid = std::min(payable(t.p, dp), payable(t.n, dn));
    take(t.p, paid * dp);
    take(t.n, paid * dn);
    from_roots = paid * moved;
  }
  const f64 grown = need - from_roots;
  const f64 dp = t.p.part() * pcs * grown, dn = t.n.part() * ncs * grown;
  const f64 paid = std::min(payable(t.p, dp), payable(t.n, dn));
  take(t.p, paid * dp);
  take(t.n, paid * dn);
  from_pools = paid * grown;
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

  // The limitations weigh what the pools hold: a value below 0 counts as none.
  const f32 nw = held(WQCONC(l, 1, 14)) + held(WQCONC(l, 1, 15));
  const f32 ns = held(G2NH4(l)) + held(G2NO3(l));
  const f32 neff = nw + (RPEMKHNW / RPEMKHNS) * ns;
  const f32 pd = held(WQCELLK2(l, 1));
  const f32 peff = (RPEMKHPW / RPEMKHPS) * held(G2PO4(l)) + pd;
  RPEMFNS(l) = std::min(neff / (RPEMKHNW + neff + 1.0e-18f), peff / (RPEMKHPW + peff + 1.0e-18f));
  if (epi) RPEMFNE(l) = std::min(pd / (pd + RPEMKHPE + 1.0e-18f), nw / (RPEMKHNE + nw + 1.0e-18f));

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
  // Shoots below their floor take their fluxes of the step at what they hold (not less than
  // nothing) and are lifted to the floor after the exchanges, from what can pay for it: a floor
  // that no pool paid would make their carbon and the nitrogen and phosphorus it carries.
  const bool floored = !(s1 >= kShootFloor);
  if (floored) s1 = std::max(s1, 0.0f);
  const f32 lr = RPEMRSR(l) + RPEMLOSSR;
  const f32 r1 = (r + dt * RPEMFROOT * RPEMGRS(l) * s1 - dt * RPEMTRF(l)) / (1.0f + dt * lr);
  f32 e1 = e;
  if (epi) e1 = e / divisor(1.0f - dt * (RPEMGRE(l) - RPEMRSE(l) - RPEMLOSSE), clamped);
  const f32 d1 = (d + dt * RPEMFDET * RPEMLOSSS * s1) / (1.0f + dt * RPEMKDET);

  // The exchanges move the fluxes of the new pools s1, r1, e1, d1; the production they move is
  // the part of it the nutrients of the pools paid for.
  CellStep c;
  c.dt = dt;
  c.s1 = s1;
  c.r1 = r1;
  c.e1 = e1;
  c.d1 = d1;
  c.grow_s = c.dt * f64(RPEMGRS(l)) * c.s1;
  c.grow_e = epi ? c.dt * f64(RPEMGRE(l)) * c.e1 : 0.0;
  c.transfer = c.dt * f64(RPEMTRF(l));
  f64 paid_s = 1.0, paid_e = 1.0;
  Trade t;
  if (IRPEMWC == 0 || (IRPEMSED == 0 && IWQBEN == 1)) exchanges(l, c, t, paid_s, paid_e);
  // The rates of the step are those the nutrients paid for.
  if (paid_s < 1.0) {
    RPEMGRS(l) = f32(paid_s * f64(RPEMGRS(l)));
    RPEMTRF(l) = f32(paid_s * f64(RPEMTRF(l)));
  }
  if (paid_e < 1.0) RPEMGRE(l) = f32(paid_e * f64(RPEMGRE(l)));

  // Each pool takes exactly the change the exchanges booked, which its 32-bit value rounds to
  // whole units of its own size: the rest is kept in the pool's double-precision remainder
  // (RPEMSV1REM ... RPEMSV4REM) and carried to the next step, so that a change below half a
  // unit is not lost or made.
  const f64 grow_s = paid_s * c.grow_s, transfer = paid_s * c.transfer;
  const f64 froot = RPEMFROOT;
  auto total = [l](const FArray<f32, 1>& pool, const FArray<f64, 1>& rem) {
    return store_total(pool(l), rem(l));
  };
  f64 shoots = total(RPEMSV1, RPEMSV1REM) + transfer + (1.0 - froot) * grow_s -
               c.dt * (f64(RPEMRSS(l)) + f64(RPEMLOSSS)) * c.s1;
  f64 roots = total(RPEMSV2, RPEMSV2REM) + froot * grow_s - transfer -
              c.dt * (f64(RPEMRSR(l)) + f64(RPEMLOSSR)) * c.r1;
  if (floored) {
    f64 from_roots = 0.0, from_pools = 0.0;
    hold_floor(t, shoots, roots, from_roots, from_pools);
    shoots += from_roots + from_pools;
    roots -= from_roots;
    RPEMTRF(l) = f32(f64(RPEMTRF(l)) + from_roots / c.dt);
  }
  store_set_signed(RPEMSV1(l), RPEMSV1REM(l), shoots);
  store_set_signed(RPEMSV2(l), RPEMSV2REM(l), roots);
  if (epi)
    store_set_signed(RPEMSV3(l), RPEMSV3REM(l),
                     total(RPEMSV3, RPEMSV3REM) + paid_e * c.grow_e -
                         c.dt * (f64(RPEMRSE(l)) + f64(RPEMLOSSE)) * c.e1);
  store_set_signed(RPEMSV4(l), RPEMSV4REM(l),
                   total(RPEMSV4, RPEMSV4REM) + c.dt * f64(RPEMFDET) * f64(RPEMLOSSS) * c.s1 -
                       c.dt * f64(RPEMKDET) * c.d1);
}

}  // namespace

namespace {

// One group of a product card: the n shares from value first that split one flux among its
// pools. They sum to 1 within the tolerance of every split of the water-quality model (the
// 32-bit sum in the order given) and are then made 1; a larger miss would make or lose that part
// of every flux through them, and stops the run naming the group and its sum.
template <int N>
void split_of_one(const SmFile& f, Table<f32, 1, N>& t, int first, int n, const char* what) {
  f32 sum = 0.0f;
  for (int k = first; k < first + n; ++k) sum += t(k);
  const std::string message = "VALUES " + std::to_string(first) + " TO " +
                              std::to_string(first + n - 1) + " (" + what + ") SUM TO " +
                              wq::list_value(sum) + ": THE SHARES OF ONE FLUX SHOULD SUM TO 1";
  const int a = first;
  if (n == 3) {
    wq::check_split(f, {t(a), t(a + 1), t(a + 2)}, message);
    wq::take_as_one({&t(a), &t(a + 1), &t(a + 2)});
  } else {
    wq::check_split(f, {t(a), t(a + 1), t(a + 2), t(a + 3)}, message);
    wq::take_as_one({&t(a), &t(a + 1), &t(a + 2), &t(a + 3)});
  }
}

}  // namespace

// The values of card c of wqrpem.inp that cannot be negative, checked right after the card is
// read: starting masses, stoichiometric ratios, rates, half-saturations, light coefficients, the
// curvatures of the temperature curves (a negative one would make the curve grow away from its
// optimum) and the shares of the product cards. Fractions of one mass lie in 0..1; the shares
// of each flux of the product cards and the class shares of card C25 sum to 1. The epiphytes'
// cards split nothing without epiphytes and are then taken as they are.
void check_card(const SmFile& f, int c) {
  using wq::refuse_negatives;
  const auto shares = [&](const auto& t, int n) {
    for (int k = 1; k <= n; ++k)
      wq::refuse_negative(f, std::string("VALUE ") + std::to_string(k), t(k));
  };
  const bool epi = IRPEMEPI >= 1;
  switch (c) {
    case 1:
      // The start option takes one of its three ways; the exchange switches are 0 (on) or 1
      // (off): another value would start no plant or switch an exchange off without a word.
      wq::refuse_outside_options(f, "THE START OPTION RPEMPAR4", RPEMPAR4,
                                 {"EVERY CELL FROM THE VALUES OF THIS CARD",
                                  "THE CELLS OF WQRPEMSIC.INP", "THE RESTART WQRPEMRST.INP"});
      for (const auto& [name, v] : {std::pair<const char*, i32>{"IRPEMWC", IRPEMWC},
                                    std::pair<const char*, i32>{"IRPEMSED", IRPEMSED}})
        if (v != 0 && v != 1)
          f.stop(std::string(name) + " = " + std::to_string(v) +
                 " IS NOT 0 (EXCHANGE ON) OR 1 (NO EXCHANGE)");
      // The roots live in the diagenesis bed: they respire and die into its pools and pay
      // their share of the shoots' uptake from its pore water, exchange switch on or off.
      if (IWQBEN != 1)
        f.stop("THE ROOTED PLANTS NEED THE DIAGENESIS BED, AND THIS RUN HAS NONE (IWQBEN = " +
               std::to_string(IWQBEN) +
               ", CARD C03 VALUE 3 OF WQ3DWC.INP): THEIR ROOTS RESPIRE AND DIE INTO THE BED'S "
               "POOLS AND THE SHOOTS TAKE A SHARE OF THEIR NUTRIENTS FROM ITS PORE WATER, SO "
               "WITHOUT IT THE PLANTS WOULD LOSE AND MAKE NITROGEN AND PHOSPHORUS, THEIR BED "
               "EXCHANGE IRPEMSED (VALUE 3 OF THIS CARD) ON OR OFF. SET IWQBEN TO 1 (THE "
               "DIAGENESIS BED OF WQ3DSD.INP) OR IRPEM TO 0 (CARD C02 VALUE 13 OF WQ3DWC.INP)");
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
      // Another transfer option would move nothing from the roots to the shoots without a word.
      wq::refuse_outside_options(
          f, "THE TRANSFER OPTION IRPEMTRAN", IRPEMTRAN,
          {"THE CONSTANT TRANSFER RPEMTRAN0", "TOWARD THE SHOOT-TO-ROOT RATIO RPEMSRRATIO",
           "BY THE LIGHT AT THE BED, UP TO RPEMTRANMAX"});
      refuse_negatives(f, {{"RPEMTRAN0", RPEMTRAN0},
                           {"RPEMTRANK", RPEMTRANK},
                           {"RPEMSRRATIO", RPEMSRRATIO},
                           {"RPEMTRANMAX", RPEMTRANMAX},
                           {"RPEMKHTRAN", RPEMKHTRAN}});
      break;
    case 6:
      wq::refuse_outside_options(f, "THE EPIPHYTE SWITCH IRPEMEPI", IRPEMEPI,
                                 {"NO EPIPHYTES", "EPIPHYTES ON THE SHOOTS"});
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
      shares(RPEMFC13, 6);
      split_of_one(f, RPEMFC13, 1, 3, "SHOOT RESPIRATION");
      return split_of_one(f, RPEMFC13, 4, 3, "SHOOT LOSS");
    case 14:
      shares(RPEMFC14, 6);
      split_of_one(f, RPEMFC14, 1, 3, "ROOT RESPIRATION");
      return split_of_one(f, RPEMFC14, 4, 3, "ROOT LOSS");
    case 15:
      shares(RPEMFC15, 6);
      if (!epi) return;
      split_of_one(f, RPEMFC15, 1, 3, "EPIPHYTE RESPIRATION");
      return split_of_one(f, RPEMFC15, 4, 3, "EPIPHYTE LOSS");
    case 16:
      shares(RPEMFC16, 3);
      return split_of_one(f, RPEMFC16, 1, 3, "DETRITUS DECAY");
    case 17:
      shares(RPEMFP17, 8);
      split_of_one(f, RPEMFP17, 1, 4, "SHOOT RESPIRATION");
      return split_of_one(f, RPEMFP17, 5, 4, "SHOOT LOSS");
    case 18:
      shares(RPEMFP18, 8);
      split_of_one(f, RPEMFP18, 1, 4, "ROOT RESPIRATION");
      return split_of_one(f, RPEMFP18, 5, 4, "ROOT LOSS");
    case 19:
      shares(RPEMFP19, 8);
      if (!epi) return;
      split_of_one(f, RPEMFP19, 1, 4, "EPIPHYTE RESPIRATION");
      return split_of_one(f, RPEMFP19, 5, 4, "EPIPHYTE LOSS");
    case 20:
      shares(RPEMFP20, 4);
      return split_of_one(f, RPEMFP20, 1, 4, "DETRITUS DECAY");
    case 21:
      shares(RPEMFN21, 8);
      split_of_one(f, RPEMFN21, 1, 4, "SHOOT RESPIRATION");
      return split_of_one(f, RPEMFN21, 5, 4, "SHOOT LOSS");
    case 22:
      shares(RPEMFN22, 8);
      split_of_one(f, RPEMFN22, 1, 4, "ROOT RESPIRATION");
      return split_of_one(f, RPEMFN22, 5, 4, "ROOT LOSS");
    case 23:
      shares(RPEMFN23, 8);
      if (!epi) return;
      split_of_one(f, RPEMFN23, 1, 4, "EPIPHYTE RESPIRATION");
      return split_of_one(f, RPEMFN23, 5, 4, "EPIPHYTE LOSS");
    case 24:
      shares(RPEMFN24, 4);
      return split_of_one(f, RPEMFN24, 1, 4, "DETRITUS DECAY");
    case 25: {
      refuse_negatives(f, {{"RPEMFG1", RPEMFG1}, {"RPEMFG2", RPEMFG2}, {"RPEMFG3", RPEMFG3}});
      const f32 sum = RPEMFG1 + RPEMFG2 + RPEMFG3;
      wq::check_split(
          f, {RPEMFG1, RPEMFG2, RPEMFG3},
          "RPEMFG1+RPEMFG2+RPEMFG3 (THE CLASSES OF THE REFRACTORY ROOT PRODUCTS) SUM TO " +
              wq::list_value(sum) + ": THEY SHOULD SUM TO 1");
      wq::take_as_one({&RPEMFG1, &RPEMFG2, &RPEMFG3});
      break;
    }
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
  f.whole_records = true;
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
      for (i32 j = 1; j <= NWQCONST; ++j) {
        RPEMOBC(i, j) = WQCONC(LTRANMASK(i), 1, j);
        RPEMOBCREM(i, j) = WQCONCREM(LTRANMASK(i), 1, j);
      }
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
      for (i32 j = 1; j <= NWQCONST; ++j) {
        WQCONC(LTRANMASK(i), 1, j) = RPEMOBC(i, j);
        WQCONCREM(LTRANMASK(i), 1, j) = RPEMOBCREM(i, j);
      }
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
      o.write(Fmt("(I6,1P,4E16.8)") << l << RPEMSV1(l) << RPEMSV2(l) << RPEMSV3(l) << RPEMSV4(l));
  o.commit();
}

}  // namespace kova
