// Start-up of the multi-class bed model, once the cells and their geometry are read: bed.sdf
// (switches, size classes, table of newly deposited sediment), erate.sdf (layer thicknesses
// and one block per sediment core) and, in the core-map layout, core_field.sdf give the bed of
// every cell in cgs units; the default bed mirrors it in SI (thicknesses m, densities kg/m3,
// masses g/m2) so that the bed initialisation, the toxics and the outputs see the same bed.
// Then the dimensionless diameter and settling speed of every class, the wave file, and the
// console summary. Every file is opened read-only; a bad value stops the run naming it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "sediment/sedzlj/sedzlj.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// Widens a float literal so that a constant keeps its single-precision rounding inside double
// arithmetic: c(0.01f) is about 0.00999999978, not 0.01. Replacing these by double literals shifts
// the results in their last digits.
constexpr f64 c(float v) { return static_cast<f64>(v); }
constexpr const char* kReadError = "READ ERROR IN SEDZLJ INPUT FILE";
constexpr i32 kMaxCores = 20;
constexpr i32 kMaxWaveRecords = 200;
constexpr i32 kMaxClasses = 64;

[[noreturn]] void input_stop(const InputFile& f, const std::string& what) {
  fatal_stop(f.name() + ": " + what);
}

// One SEDZLJ input file: comment records and list-directed records, each failure stopping the
// run with the read error, the file, the line and what the record should hold.
class ZljFile {
 public:
  explicit ZljFile(std::string_view name) {
    console("READING " + upper(name));
    in_.open_input(name);
  }
  InputFile& in() { return in_; }
  // Takes one line without looking at what it holds. The records are found by position alone, so a
  // comment line too many or too few in an input file shifts every later record.
  void comment(std::string_view what) {
    std::string s;
    if (!in_.next_line(s)) end(what);
  }
  // The status is tested once, after all values are asked for, so any single failure rejects the
  // whole record. The arguments are filled in the order given.
  template <class... V>
  void read(std::string_view what, V&... v) {
    ListRead r = in_.read();
    (r >> ... >> v);
    done(r, what);
  }
  template <class T>
  void items(std::string_view what, T* p, i64 n) {
    ListRead r = in_.read();
    r.items(p, n);
    done(r, what);
  }
  [[noreturn]] void bad(const std::string& what) const {
    fatal_stop(std::string(kReadError) + "\n" + in_.detail() + "\n EXPECTED: " + what);
  }

 private:
  // A value that cannot be read and a file that ends too early are reported apart: the first with
  // the detail of the record, the second with the last line reached. Neither returns, so callers
  // can use their values without a test.
  void done(ListRead& r, std::string_view what) {
    const ReadStatus s = r.status();
    if (s == ReadStatus::ERROR) bad(std::string(what));
    if (s == ReadStatus::END) end(what);
  }
  [[noreturn]] void end(std::string_view what) const {
    fatal_stop(std::string(kReadError) + "\n END OF " + in_.name() + " AFTER LINE " +
               std::to_string(in_.line_number()) + ", EXPECTED: " + std::string(what));
  }
  InputFile in_;
};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}
// A number as list output writes it, without its first character and without trailing blanks. The
// trimmed text must not be empty, since substr(1) throws on an empty string.
std::string num(f64 v) {
  ListOut o;
  o << v;
  return trimmed(o.str()).substr(1);
}

// Strict order: equal neighbours stop the run too, so 2, 4, 4 fails with 4 THEN 4. The test is
// written as a negated "greater than", which also catches a NaN. A list of one value passes.
void require_ascending(const InputFile& f, const std::vector<f64>& v, const char* what) {
  for (std::size_t i = 1; i < v.size(); ++i)
    if (!(v[i] > v[i - 1]))
      input_stop(f,
                 std::string(what) + " NOT ASCENDING: " + (num(v[i - 1])) + " THEN " + (num(v[i])));
}

// Negated for the same reason: a NaN is neither above nor below 0 and would pass a plain v <= 0.
void require_positive(const InputFile& f, f64 v, const std::string& what) {
  if (!(v > 0.0)) input_stop(f, what + " = " + (num(v)) + " MUST BE ABOVE 0");
}

// One core block of erate.sdf.
struct Core {
  std::vector<f64> tcrit, wet, pct, rate, levels;  // pct (class, layer), rate (layer, level)
  f64 rhow = 0, rhos = 0;
};

// Reads the next core block from wherever the file stands, so the blocks must be taken in the
// order of their numbers; n only labels the messages. The values are checked after the whole block
// is read, and nothing is written to the shared state here.
Core read_core(ZljFile& f, i32 n) {
  const std::string id = "CORE " + std::to_string(n) + ": ";
  Core c;
  const i32 kb = KB, nc = NSEDDIM, na = ZLJDIMA;
  c.tcrit.resize(kb);
  c.wet.resize(kb);
  c.pct.resize(static_cast<size_t>(nc) * kb);
  c.rate.resize(static_cast<size_t>(kb) * na);
  c.levels.resize(na);
  f.comment(id + "COMMENT BEFORE THE CRITICAL STRESSES");
  f.items(id + std::to_string(kb) + " CRITICAL STRESSES", c.tcrit.data(), kb);
  f.comment(id + "COMMENT BEFORE THE WET DENSITIES");
  f.items(id + std::to_string(kb) + " WET BULK DENSITIES", c.wet.data(), kb);
  f.comment(id + "COMMENT BEFORE THE REFERENCE DENSITIES");
  f.read(id + "WATER DENSITY, PARTICLE DENSITY", c.rhow, c.rhos);
  f.comment(id + "COMMENT BEFORE THE CLASS PERCENTAGES");
  // One record per layer, stored layer after layer: class j of layer k sits at (k - 1) * nc + j -
  // 1.
  for (i32 k = 1; k <= kb; ++k)
    f.items(id + "LAYER " + std::to_string(k) + ": " + std::to_string(nc) + " CLASS PERCENTAGES",
            c.pct.data() + static_cast<size_t>(k - 1) * nc, nc);
  f.comment(id + "COMMENT BEFORE THE EROSION RATES");
  // Here the level runs slowest: the rate of layer k at level i sits at (i - 1) * kb + k - 1. With
  // 5 layers, layer 2 at level 3 is element 11. give_core and the copy into ZLJCOREERATE rely on
  // the same order.
  for (i32 i = 1; i <= na; ++i) {
    f.read(id + "STRESS LEVEL " + std::to_string(i), c.levels[i - 1]);
    f.items(id + "LEVEL " + std::to_string(i) + ": " + std::to_string(kb) + " EROSION RATES",
            c.rate.data() + static_cast<size_t>(i - 1) * kb, kb);
  }
  const InputFile& in = f.in();
  for (i32 k = 1; k <= kb; ++k) {
    // give_core scales the dry density by the wet density less 1, so a value of 1 or below would
    // give a layer without sediment mass.
    if (!(c.wet[k - 1] > 1.0))
      input_stop(in, id + "LAYER " + std::to_string(k) + ": WET BULK DENSITY " +
                         (num(c.wet[k - 1])) + " G/CM3 MUST BE ABOVE 1");
    f64 sum = 0;
    for (i32 j = 1; j <= nc; ++j) sum += c.pct[static_cast<size_t>(k - 1) * nc + j - 1];
    // The sum may miss 100 by one percent either way and is not rescaled afterwards: percentages
    // adding to 99.5 become fractions adding to 0.995.
    if (sum < 99.0 || sum > 101.0)
      input_stop(in, id + "LAYER " + std::to_string(k) + ": CLASS PERCENTAGES SUM TO " +
                         (num(sum)) + ", NOT 100");
    for (i32 i = 1; i <= na; ++i)
      require_positive(
          in, c.rate[static_cast<size_t>(i - 1) * kb + k - 1],
          id + "EROSION RATE OF LAYER " + std::to_string(k) + " AT LEVEL " + std::to_string(i));
  }
  // Equal densities would make the divisor rhos - rhow zero in the dry-density formula.
  if (!(c.rhos > c.rhow) || !(c.rhow > 0))
    input_stop(in, id + "PARTICLE DENSITY " + (num(c.rhos)) + " MUST EXCEED THE WATER DENSITY " +
                       (num(c.rhow)));
  require_ascending(in, c.levels, (id + "STRESS LEVELS").c_str());
  return c;
}

// The core map: rows J = JC down to 1, one digit and one separator per position, at most 120
// positions on a line.
void read_core_map(i32& ncore) {
  // Needs LIJ to be filled already, because only positions with a water cell must name an existing
  // core. The map is kept in ZLJGRID for land positions as well.
  ZljFile f("core_field.sdf");
  f.read("THE NUMBER OF CORES", ncore);
  if (ncore < 1 || ncore > kMaxCores)
    input_stop(f.in(), "NUMBER OF CORES " + std::to_string(ncore) + " MUST LIE IN 1.." +
                           std::to_string(kMaxCores));
  for (i32 j = JC; j >= 1; --j) {
    // A row wider than 120 positions continues on further lines: with IC = 250 it takes three,
    // starting at I = 1, 121 and 241.
    for (i32 i0 = 1; i0 <= IC; i0 += 120) {
      std::string line;
      const std::string what = "MAP ROW J = " + std::to_string(j);
      if (!f.in().next_line(line))
        fatal_stop(std::string(kReadError) + "\n END OF CORE_FIELD.SDF AFTER LINE " +
                   std::to_string(f.in().line_number()) + ", EXPECTED: " + what);
      for (i32 i = i0; i <= std::min(IC, i0 + 119); ++i) {
        // The digit's place on its own line, counted from 0: I = 123 on the line that starts at
        // 121 gives p = 4, the fifth column. The separators between the digits are not examined.
        const std::size_t p = static_cast<std::size_t>(2 * (i - i0));
        // A line that ends early counts as blanks, and a blank is core 0. That is accepted on
        // land, while a water cell there stops the run below.
        const char ch = p < line.size() ? line[p] : ' ';
        i32 v = 0;
        if (ch >= '0' && ch <= '9')
          v = ch - '0';
        else if (ch != ' ')
          f.bad(what + ": A DIGIT AT COLUMN " + std::to_string(p + 1));
        ZLJGRID(i, j) = v;
        if (LIJ(i, j) > 0 && (v < 1 || v > ncore))
          input_stop(f.in(), "CORE " + std::to_string(v) + " AT WATER CELL I, J = " +
                                 std::to_string(i) + " " + std::to_string(j) +
                                 " IS NOT ONE OF THE " + std::to_string(ncore) + " CORES");
      }
    }
  }
}

// Spreads one core over all layers of cell l. It must run before mirror_default_bed, which takes
// its densities and class fractions from here.
void give_core(i32 l, const Core& core, f64 rhow) {
  const f64 rhos = ZLJRHOS;
  for (i32 k = 1; k <= KB; ++k) {
    for (i32 i = 1; i <= ZLJDIMA; ++i)
      ZLJERATE(k, l, i) = core.rate[static_cast<size_t>(i - 1) * KB + k - 1];
    // Dry density from wet bulk density. With rhos = 2.65, rhow = 1 and a wet density of 1.8 it is
    // 2.65 / 1.65 * 0.8 = 1.285 g/cm3.
    ZLJBEDDEN(k, l) = rhos / (rhos - rhow) * (core.wet[k - 1] - 1.0);
    ZLJTAUCRL(k, l) = core.tcrit[k - 1];
    for (i32 j = 1; j <= NSEDDIM; ++j)
      ZLJFRAC(j, k, l) = core.pct[static_cast<size_t>(k - 1) * NSEDDIM + j - 1] / 100.0;
  }
}

// The default bed mirrors the cores: host layer K (from the bottom) is layer KB + 1 - K here.
// Dry density in kg/m3, wet density and porosity from it, void ratio and bulk density for
// the bed initialisation, class masses in g/m2.
void mirror_default_bed(i32 l) {
  for (i32 k = 1; k <= KB; ++k) {
    // The two beds count in opposite directions: with KB = 5, host layer 1 at the bottom is layer
    // 5 here, and host layer 5 is layer 1.
    const i32 kz = KB + 1 - k;
    BEDINITB(l, k) = static_cast<f32>(1000.0 * ZLJBEDDEN(kz, l));
    // The ratio is fixed at a particle density of 2.65, whatever the cores give. A dry density of
    // 1285 becomes 1285 * 1.65 / 2.65 + 1000 = 1800 kg/m3, and the porosity below is then (1800 -
    // 1285) * 0.001 = 0.515.
    BEDINITC(l, k) = BEDINITB(l, k) * 1.65f / 2.65f + 1000.0f;
    PORBED(l, k) = (BEDINITC(l, k) - BEDINITB(l, k)) * 0.001f;
  }
  // The two top host layers mirror the active layer and the new deposit and start with no
  // thickness, even if erate.sdf gives them one.
  BEDINITA(l, KB) = 0.0f;
  if (KB >= 2) BEDINITA(l, KB - 1) = 0.0f;
  // From cm to m. The floor keeps every parent layer just above zero thickness when the file gives
  // 0.
  for (i32 k = 1; k <= KB - 2; ++k)
    BEDINITA(l, k) = static_cast<f32>(c(0.01f) * std::max(1.0e-12, ZLJTSED0(KB + 1 - k)));
  for (i32 k = 1; k <= KB; ++k) {
    HBED(l, k) = BEDINITA(l, k);
    HBED1(l, k) = HBED(l, k);
    BDENBED(l, k) = BEDINITC(l, k);
    VRDBED(l, k) = PORBED(l, k) / (1.0f - PORBED(l, k));
    VRDBED1(l, k) = VRDBED(l, k);
  }
  for (i32 k = 1; k <= KB - 2; ++k)
    for (i32 j = 1; j <= NSEDDIM; ++j) {
      const i32 kz = KB + 1 - k;
      // The factor 1e6 turns g/cm3 into g/m3, and the thickness in m makes it g/m2: a dry density
      // of 1.285, a fraction of 0.5 and 0.1 m give 64250 g/m2.
      SEDB(l, k, j) = static_cast<f32>(1.0e6 * ZLJBEDDEN(kz, l) * ZLJFRAC(j, kz, l) * HBED(l, k));
      SEDB1(l, k, j) = SEDB(l, k, j);
    }
  KBT(l) = KB;
  f64 cell = 0.0;
  for (i32 k = 1; k <= KB; ++k) {
    // Presence and mass use the thickness as read, without the floor applied above, so a layer
    // given as 0 is marked absent and holds exactly no mass.
    ZLJBEDB(k, l) = ZLJTSED0(k) > 0.0 ? 1 : 0;
    // Thickness in cm times g/cm3 gives g/cm2. The same mass goes to the working layer and to the
    // record of the initial bed.
    ZLJBEDA(k, l) = ZLJBEDMASS0(k, l) = ZLJTSED0(k) * ZLJBEDDEN(k, l);
    if (ZLJBEDDEN(k, l) > 0.0) cell += ZLJBEDMASS0(k, l) / ZLJBEDDEN(k, l);
  }
  ZLJCELLB(l) = cell;
  f32 t = 0.0f;
  for (i32 k = 1; k <= KB; ++k) t += BEDINITA(l, k);
  HBEDT(l) = t;
  // The elevation under the whole bed. MORPHJ adds the current thickness to it to get the bottom
  // elevation, so it must be set from the same thickness that HBEDT holds.
  ZBEDB(l) = BELV(l) - HBEDT(l);
}

// Exactly LA - 1 records are read, each must name a water cell, and none may be named twice, so
// together they cover cells 2 to LA in whatever order the file lists them.
void read_fetch() {
  if (NWINDSER < 1) fatal_stop("BED.SDF: WAVE OPTION 1 (FETCH WAVES) NEEDS A WIND SERIES");
  ZljFile f("fetch.inp");
  std::vector<char> seen(static_cast<size_t>(LC) + 1, 0);
  for (i32 n = 1; n <= LA - 1; ++n) {
    i32 i = 0, j = 0;
    f64 fetch[8] = {};
    ListRead r = f.in().read();
    r >> i >> j;
    r.items(fetch, 8);
    const std::string what =
        "RECORD " + std::to_string(n) + " OF " + std::to_string(LA - 1) + ": I, J, 8 FETCH LENGTHS";
    const ReadStatus s = r.status();
    if (s != ReadStatus::OK) {
      if (s == ReadStatus::ERROR) f.bad(what);
      fatal_stop(std::string(kReadError) + "\n END OF FETCH.INP AFTER LINE " +
                 std::to_string(f.in().line_number()) + ", EXPECTED: " + what);
    }
    // The range test comes before the lookup so that LIJ is not indexed off the grid. A position
    // outside gives 0, which the next test rejects like a land cell.
    const i32 l = (i >= 1 && i <= IC && j >= 1 && j <= JC) ? LIJ(i, j) : 0;
    if (l < 2 || l > LA)
      input_stop(f.in(), "RECORD " + std::to_string(n) + ": I,J = " + std::to_string(i) + " " +
                             std::to_string(j) + " IS NOT A WATER CELL");
    if (seen[l] != 0)
      input_stop(f.in(), "RECORD " + std::to_string(n) + ": I,J = " + std::to_string(i) + " " +
                             std::to_string(j) + " IS NAMED TWICE");
    seen[l] = 1;
    for (i32 s8 = 1; s8 <= 8; ++s8) ZLJWAVE2(l, s8) = fetch[s8 - 1];
  }
}

// Holds all records in memory at once, which is why their number is bounded. Zero records is
// accepted and leaves the wave arrays untouched.
void read_stwave() {
  ZljFile f("stwave.inp");
  for (i32 k = 1; k <= 5; ++k) f.comment("HEADER LINE " + std::to_string(k) + " OF 5");
  i32 nrec = 0, interval = 0;
  f.read("THE NUMBER OF WAVE RECORDS AND THEIR INTERVAL", nrec, interval);
  if (nrec < 0 || nrec > kMaxWaveRecords)
    input_stop(f.in(), "NUMBER OF WAVE RECORDS " + std::to_string(nrec) + " MUST LIE IN 0.." +
                           std::to_string(kMaxWaveRecords));
  ZLJNWREC = nrec;
  ZLJWINT = interval;  // in steps of DT: a record every ZLJWINT DT seconds
  for (i32 rec = 1; rec <= nrec; ++rec) {
    f.comment("COMMENT OF WAVE RECORD " + std::to_string(rec));
    for (i32 n = 1; n <= LA - 1; ++n) {
      i32 i = 0, j = 0;
      f64 h = 0, t = 0, d = 0;
      f.read("WAVE RECORD " + std::to_string(rec) + ", LINE " + std::to_string(n) +
                 ": I, J, HEIGHT, PERIOD, DIRECTION",
             i, j, h, t, d);
      const i32 l = (i >= 1 && i <= IC && j >= 1 && j <= JC) ? LIJ(i, j) : 0;
      if (l < 2 || l > LA)
        input_stop(f.in(), "WAVE RECORD " + std::to_string(rec) + ": I,J = " + std::to_string(i) +
                               " " + std::to_string(j) + " IS NOT A WATER CELL");
      ZLJWVHT(l, rec) = h;
      ZLJWVPER(l, rec) = t;
      ZLJWVDIR(l, rec) = d;
    }
  }
  // Records count from 1, so 0 stands for none in use yet.
  ZLJWREC = 0;
  ZLJWELAPSED = 0.0;
}

// The star line that opens a block also closes the one before it, so only a block with nothing
// after it needs last.
void summary_block(const char* heading, const FArray<f64, 1>& v, i32 n, bool last) {
  static constexpr const char* kStars = "**************************************";
  console(kStars);
  console(heading);
  ListOut o;
  for (i32 i = 1; i <= n; ++i) o << v(i);
  console(trimmed(o.str()));
  if (last) console(kStars);
}

}  // namespace

// The two files are read interleaved: bed.sdf up to the class data, then erate.sdf, then the rest
// of bed.sdf from where it stood. The cores must come before the settling speeds, which need the
// particle density, and before the default bed is mirrored.
void SEDIC() {
  if (NSEDDIM > kMaxClasses)
    fatal_stop("MORE THAN " + std::to_string(kMaxClasses) + " SEDZLJ SIZE CLASSES");
  ZljFile bed("bed.sdf");
  ZljFile er("erate.sdf");
  const i32 nc = NSEDDIM;

  bed.comment("COMMENT B1");
  i32 coreopt = 0, third = 0, kb = 0;
  // The value read into third is only a place holder in the record and is not used afterwards.
  bed.read("CARD 1: 7 INTEGERS AND THE DEPOSITION MULTIPLIER", coreopt, ZLJBEDLOAD, third, kb,
           ZLJSTART, ZLJMORPH, ZLJWAVE, ZLJDEPMULT);
  // MORPHJ sets the bottom elevation and depth itself, so a second scheme changing the same bed
  // must not be active.
  if (ZLJMORPH == 1 && (IBEDMORPH != 0 || GWOPTION > 1))
    fatal_stop("KOVA and SEDZLJ MORPHOLOGIES BOTH TURNED ON");
  // KB was fixed before this file is read in full, and the layer loops here run to it, so the card
  // can only confirm the number.
  if (kb != KB)
    bed.bad("THE " + std::to_string(KB) + " BED LAYERS OF THE PRE-SCAN, NOT " + std::to_string(kb));
  bed.comment("COMMENT B3");
  bed.comment("RECORD B4");
  bed.comment("COMMENT B5");
  bed.read("CARD 2: ROUGHNESS SIZE, CONSTANT STRESS, SLOPE SWITCH", ZLJZ0, ZLJTAUCONST, ZLJSLOPE);
  bed.comment("COMMENT B7");
  bed.items(std::to_string(nc) + " GRAIN DIAMETERS", &ZLJDIAM(1), nc);
  bed.comment("COMMENT B9");
  bed.items(std::to_string(nc) + " CRITICAL STRESSES FOR EROSION", &ZLJTCRE(1), nc);
  bed.comment("COMMENT B11");
  bed.items(std::to_string(nc) + " CRITICAL STRESSES FOR SUSPENSION", &ZLJTCRSUS(1), nc);
  // The settling speed divides by the diameter, so 0 must not get through.
  for (i32 j = 1; j <= nc; ++j)
    require_positive(bed.in(), ZLJDIAM(j), "DIAMETER OF CLASS " + std::to_string(j));
  // These groups are read and dropped so that the file stands at the right line when the
  // deposited-sediment table is read further down.
  if (ZLJMODE == 2) {
    std::vector<f64> skip(static_cast<size_t>(nc));
    for (i32 g = 1; g <= 2; ++g) {
      bed.comment("COMMENT OF EXTRA GROUP " + std::to_string(g));
      bed.items(std::to_string(nc) + " VALUES OF EXTRA GROUP " + std::to_string(g), skip.data(),
                nc);
    }
    bed.comment("COMMENT OF EXTRA GROUP 3");
    for (i32 k = 1; k <= KB; ++k)
      bed.items("EXTRA GROUP 3, LAYER " + std::to_string(k), skip.data(), nc);
  }

  er.comment("COMMENT E1");
  er.items(std::to_string(KB) + " LAYER THICKNESSES", &ZLJTSED0(1), KB);
  er.comment("COMMENT E3");
  er.read("THE ACTIVE-LAYER MULTIPLIER", ZLJTACTM);

  std::vector<Core> cores;
  if (coreopt < 1) {
    cores.push_back(read_core(er, 1));
    ZLJNCORE = 1;
  } else {
    read_core_map(ZLJNCORE);
    for (i32 n = 1; n <= ZLJNCORE; ++n) cores.push_back(read_core(er, n));
  }
  const Core& last = cores.back();
  for (std::size_t n = 0; n + 1 < cores.size(); ++n) {
    // Stress levels and densities are stored once for the whole model, from the last core, so
    // every core must carry exactly the same values.
    if (cores[n].levels != last.levels || cores[n].rhow != last.rhow || cores[n].rhos != last.rhos)
      input_stop(er.in(), "CORE " + std::to_string(n + 1) +
                              " HAS OTHER STRESS LEVELS OR DENSITIES THAN CORE " +
                              std::to_string(cores.size()));
  }
  ZLJPAR168 = last.rhow;
  ZLJRHOS = last.rhos;
  for (i32 i = 1; i <= ZLJDIMA; ++i) ZLJTAULIST(i) = last.levels[i - 1];
  for (std::size_t n = 0; n < cores.size(); ++n)
    for (i32 k = 1; k <= KB; ++k)
      for (i32 i = 1; i <= ZLJDIMA; ++i)
        ZLJCOREERATE(static_cast<i32>(n) + 1, k, i) =
            cores[n].rate[static_cast<size_t>(i - 1) * KB + k - 1];
  // Before any buoyancy exists the buoyancy-scaled water density is that of fresh water.
  const f64 rhow = BUOYSCALE > 0.0f ? 1000.0 * (1.0 + static_cast<f64>(BUOY(2, 1))) : ZLJPAR168;
  for (i32 l = 2; l <= LA; ++l) {
    // The index is within range because read_core_map has stopped the run on any water cell whose
    // core number lies outside 1 to ZLJNCORE.
    const i32 n = coreopt < 1 ? 1 : ZLJGRID(IL(l), JL(l));
    give_core(l, cores[static_cast<size_t>(n - 1)], rhow);
    // Without a map the water cells still get core 1, so that ZLJGRID names a core for each of
    // them in both layouts.
    if (coreopt < 1) ZLJGRID(IL(l), JL(l)) = 1;
  }
  for (i32 l = 2; l <= LA; ++l) mirror_default_bed(l);

  bed.comment("COMMENT D1");
  bed.items(std::to_string(ZLJDIMB) + " DEPOSITED-SEDIMENT SIZES", &ZLJINSIZE(1), ZLJDIMB);
  bed.comment("COMMENT D3");
  bed.items(std::to_string(ZLJDIMB) + " CRITICAL STRESSES OF THE SIZES", &ZLJINTCRE(1), ZLJDIMB);
  bed.comment("COMMENT D5");
  for (i32 m = 1; m <= ZLJDIMB; ++m) {
    std::vector<f64> row(static_cast<size_t>(ZLJDIMA));
    bed.items("SIZE " + std::to_string(m) + ": " + std::to_string(ZLJDIMA) + " EROSION RATES",
              row.data(), ZLJDIMA);
    for (i32 i = 1; i <= ZLJDIMA; ++i) {
      ZLJINERATE(m, i) = row[i - 1];
      require_positive(
          bed.in(), row[i - 1],
          "EROSION RATE OF SIZE " + std::to_string(m) + " AT LEVEL " + std::to_string(i));
    }
  }
  {
    std::vector<f64> sizes(static_cast<size_t>(ZLJDIMB));
    for (i32 m = 1; m <= ZLJDIMB; ++m) sizes[m - 1] = ZLJINSIZE(m);
    require_ascending(bed.in(), sizes, "DEPOSITED-SEDIMENT SIZES");
  }

  const f64 x = (ZLJRHOS / rhow - 1.0) * 980.0 / c(1.0e-4f);
  // With a density ratio ZLJRHOS / rhow of 2.65, x is 1.617e7 and its cube root about 253. A class
  // of 200 micron then has DISTAR = 0.02 * 253 = 5.06, y = 2.46 and a settling speed of 0.5 *
  // 2.46^1.5, about 1.9 cm/s.
  for (i32 j = 1; j <= nc; ++j) {
    DISTAR(j) = ZLJDIAM(j) / 10000.0 * std::pow(x, c(1.0f / 3.0f));
    const f64 y = std::sqrt(DISTAR(j) * DISTAR(j) * c(1.2f) + 25.0) - 5.0;
    ZLJWSET(j) = c(0.01f) / (ZLJDIAM(j) * c(1.0e-4f)) * std::sqrt(y) * y;
  }
  if (ZLJMODE == 2)
    for (i32 n = 1; n <= NTOXDIM; ++n)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = 2; l <= LA; ++l) TOX(l, k, n) = TOX1(l, k, n) = 0.0f;
  if (ZLJWAVE == 1) read_fetch();
  if (ZLJWAVE == 2) read_stwave();
  for (i32 j = 1; j <= nc; ++j) ZLJSDENR(j) = 1.0f / (1.0e6f * SEDCLASSP1(j));

  summary_block("Input Sizes (micron)", ZLJINSIZE, ZLJDIMB, false);
  summary_block("Input Critical Shear Ero dynes/cm^2", ZLJINTCRE, ZLJDIMB, false);
  summary_block("Sediment Sizes (micron)", ZLJDIAM, nc, false);
  summary_block("DISTAR for each size class", DISTAR, nc, false);
  summary_block("Critical Shear Sus dynes/cm^2 ", ZLJTCRSUS, nc, false);
  summary_block("Critical Shear Ero dynes/cm^2 ", ZLJTCRE, nc, false);
  summary_block("Settling Speeds in cm/s", ZLJWSET, nc, false);
  console("**************************************");
  console(" Surface Sediment Density  (g/cm^3) ");
  // Layer 3 is the first one below the active layer and the new deposit. The minimum keeps both
  // indices valid when the model has a single water cell (LA = 2) or fewer than three layers.
  const i32 cell = std::min(3, LA);
  ListOut o;
  o << ZLJBEDDEN(std::min(3, KB), cell);
  console(trimmed(o.str()));
  console("**************************************");
}

}  // namespace kova
