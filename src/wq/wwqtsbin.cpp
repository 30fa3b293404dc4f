// The binary outputs of the water-quality model, each a direct-access file of fixed-length
// records in #output/: a header (record 1 with the counts and times, the variable names, units
// and codes, the cell indices and coordinates) and one snapshot per output time (a time record,
// then one record per cell and layer). WWQTSBIN, called on every kinetic step in the output
// window, gathers sums, minima and maxima of 23 or 24 quantities and writes WQWCAVG.BIN,
// WQWCMIN.BIN and WQWCMAX.BIN every WQTSINTV days, the oxygen components WQDOCOMP.BIN with
// them, and the diurnal oxygen terms WQDIURDO.BIN every NDIURDO steps of model time. Each file
// keeps its own snapshot count and begin time; a file reopened for appending must match the
// run's variables, cells and layers.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "state/state.hpp"
#include "wq/wq.hpp"

namespace kova {
namespace {

// Each minimum array starts here, far above the quantities gathered, so the first sample of an
// interval replaces it through std::min. The maxima start at 0 instead, so a quantity that stays
// below 0 for a whole interval shows a maximum of 0.
constexpr f32 kMinStart = 9.99e21f;

// The header stores these as text fields of 20, 10 and 3 characters, one record per field.
struct Var {
  const char* name;
  const char* unit;
  const char* code;
};

// The order is the column order of the average, minimum and maximum files and has to match the
// lists of values put in family_snapshot. MACROALGAE must stay last: a run without macroalgae
// takes only the first 23 rows.
constexpr Var kTableA[24] = {
    {"SALINITY", "G/L", "SAL"},
    {"CHLOROPHYLL-A", "UG/L", "CHL"},
    {"DISSOLVED_OXYGEN", "MG/L", "DOO"},
    {"TOT_ORG_CARBON", "MG/L", "TOC"},
    {"DISS_ORG_CARBON", "MG/L", "DOC"},
    {"PART_ORG_CARBON", "MG/L", "POC"},
    {"TOTAL_NITROGEN", "MG/L", "TNN"},
    {"DISS_ORG_NITROGEN", "MG/L", "DON"},
    {"AMMONIA_NITROGEN", "MG/L", "NH4"},
    {"NITRATE_NITROGEN", "MG/L", "NO3"},
    {"PART_ORG_NITROGEN", "MG/L", "PON"},
    {"TOTAL_PHOSPHORUS", "MG/L", "TPP"},
    {"DISS_ORG_PHOSPHORUS", "MG/L", "DOP"},
    {"PART_ORG_PHOSPHORUS", "MG/L", "POP"},
    {"DISS_ORTHOPHOSPHATE", "MG/L", "P4D"},
    {"SILICA_AVAIL_DISS", "MG/L", "SAD"},
    {"FECAL_COLIFORM_BAC", "MPN/100ML", "FCB"},
    {"CHEM_OXYGEN_DEMAND", "MG/L", "COD"},
    {"ALGAE_DIATOMS", "UG/L", "DIA"},
    {"GREEN_ALGAE", "UG/L", "GRN"},
    {"TOT_SUSPENDED_SOLIDS", "MG/L", "TSS"},
    {"TOT_LIGHT_EXTINCTION", "PER_METER", "KET"},
    {"WATER_TEMPERATURE", "DEGC", "TEM"},
    {"MACROALGAE", "UG/L", "MAC"},
};

// Column order of the diurnal file, matched by the puts in diurnal_snapshot. Production and
// respiration alternate by algal group because that loop writes PRODIU and RESDIU for g = 1 to 4
// in turn.
constexpr Var kTableB[20] = {
    {"SALINITY", "G/L", "SAL"},
    {"TEMPERATURE", "DEGC", "TEM"},
    {"DO_SATURATION", "MG/L", "DOS"},
    {"DISSOLVED_OXYGEN", "MG/L", "DOO"},
    {"SED_OXYGEN_DEMAND", "G/M2/DAY", "SOD"},
    {"KA_REAERATION", "PER_DAY", "RKA"},
    {"LAYER_THICKNESS", "METERS", "DEP"},
    {"PRIM_PRODUCTION_CYA", "MGO2/L/DAY", "PPC"},
    {"RESPIRATION_CYA", "MGO2/L/DAY", "RRC"},
    {"PRIM_PRODUCTION_DIA", "MGO2/L/DAY", "PPD"},
    {"RESPIRATION_DIA", "MGO2/L/DAY", "RRD"},
    {"PRIM_PRODUCTION_GRN", "MGO2/L/DAY", "PPG"},
    {"RESPIRATION_GRN", "MGO2/L/DAY", "RRG"},
    {"PRIM_PRODUCTION_MAC", "MGO2/L/DAY", "PPM"},
    {"RESPIRATION_MAC", "MGO2/L/DAY", "RRM"},
    {"ALGAE_CYANOBACTERIA", "UG/L", "CYA"},
    {"ALGAE_DIATOMS", "UG/L", "DIA"},
    {"ALGAE_GREENS", "UG/L", "GRN"},
    {"TOTAL_CHLOROPHYLLA", "UG/L", "CHL"},
    {"MACROALGAE", "UG/L", "MAC"},
};

// Names and codes are parallel arrays joined by index in INITBIN3, so a change to one needs the
// same change in the other and in the put order of component_snapshot. The first 18 follow its
// limits array, and entries 20 to 29 its parts array.
constexpr const char* kTableCNames[33] = {
    "NITROGEN_LIMIT_CYA",   "NITROGEN_LIMIT_DIA",   "NITROGEN_LIMIT_GRN",   "NITROGEN_LIMIT_MAC",
    "PHOSPHORUS_LIMIT_CYA", "PHOSPHORUS_LIMIT_DIA", "PHOSPHORUS_LIMIT_GRN", "PHOSPHORUS_LIMIT_MAC",
    "LIGHT_LIMIT_CYA",      "LIGHT_LIMIT_DIA",      "LIGHT_LIMIT_GRN",      "LIGHT_LIMIT_MAC",
    "TEMP_LIMIT_CYA",       "TEMP_LIMIT_DIA",       "TEMP_LIMIT_GRN",       "TEMP_LIMIT_MAC",
    "VELOCITY_LIMIT_MAC",   "DENSITY_LIMIT_MAC",    "DO_SATURATION",        "DO_POINT_SOURCES",
    "DO_SED_OXYGEN_DEMAND", "DO_REAERATION",        "DO_DOC_DECAY",         "DO_NH4_NITRIFICATION",
    "DO_COD_OXIDATION",     "DO_PHOTOSYNTH_CHL",    "DO_RESPIRATION_CHL",   "DO_PHOTOSYNTH_MAC",
    "DO_RESPIRATION_MAC",   "DO_DEFICIT",           "DO_TRANSPORT",         "DO_ALL_COMPONENTS",
    "LAYER_THICKNESS"};
constexpr const char* kTableCCodes[33] = {
    "NLC", "NLD", "NLG", "NLM", "PLC", "PLD", "PLG", "PLM", "LLC", "LLD", "LLG",
    "LLM", "TLC", "TLD", "TLG", "TLM", "VLM", "DLM", "DCS", "DPS", "DSO", "DKA",
    "DCA", "DNH", "DCO", "DPC", "DRC", "DPM", "DRM", "DEF", "DTR", "DAL", "DZZ"};

// One binary file of the family tables: its name, switch, layout and counters.
struct BinFile {
  // The switch, counters and begin time are pointers to the model state, so a BinFile may be
  // copied freely and a change made through one copy is seen by the rest. irec is the next record
  // to write, counted from 1; recl is the record length in bytes, four per variable.
  const char* name;
  i32* sw;
  i32* nrec;
  i32* irec;
  f32* tbeg;
  i32 nvar;
  i32 recl;
};

// Water cells are numbered 2 to LA, hence LA - 1 of them.
i32 ncell() { return LA - 1; }

[[noreturn]] void stop_file(const BinFile& b, const std::string& what) {
  fatal_stop(what + "\n IN FILE " + out_path(b.name));
}

// The coordinates of the cell centres from LXLY.INP: four heading lines, then DXDYOPT
// records of I, J, x, y (further values on a line are not read).
void read_lxly() {
  InputFile in;
  in.open_input("LXLY.INP");
  const auto stop = [&](const std::string& what) {
    fatal_stop(what + "\n IN FILE LXLY.INP\n" + in.detail());
  };
  std::string line;
  for (int h = 0; h < 4; ++h)
    if (!in.next_line(line)) stop("UNEXPECTED END OF FILE IN THE FOUR HEADING LINES");
  for (i32 m = 1; m <= DXDYOPT; ++m) {
    i32 i = 0, j = 0;
    f32 x = 0, y = 0;
    ListRead r = in.read();
    r >> i >> j >> x >> y;
    const ReadStatus s = r.status();
    if (s == ReadStatus::END)
      stop("UNEXPECTED END OF FILE: RECORD " + std::to_string(m) + " OF " +
           std::to_string(DXDYOPT) + " (DXDYOPT OF CARD C9)");
    // A line with fewer than four values is an error too; otherwise x or y would silently stay at
    // the 0 set above.
    if (s == ReadStatus::ERROR || r.taken() != 4)
      stop("READ ERROR IN RECORD " + std::to_string(m) + " (I, J, X, Y)");
    if (const std::string note = r.taken_comma_note(); !note.empty())
      stop("RECORD " + std::to_string(m) + " (I, J, X, Y): " + note);
    // The tests on i and j come first because || stops at the first true one, so LIJ is not read
    // outside the grid. The range 2 to LA then makes the cell number a valid subscript for the two
    // coordinate arrays. A cell listed twice keeps its last coordinates.
    if (i < 1 || i > IC || j < 1 || j > JC || LIJ(i, j) < 2 || LIJ(i, j) > LA)
      stop("(I,J) = (" + std::to_string(i) + "," + std::to_string(j) +
           ") IS NOT A WATER CELL OF THE GRID");
    XBINCELL(LIJ(i, j)) = x;
    YBINCELL(LIJ(i, j)) = y;
  }
}

// Lays down the records before the first snapshot in the order that wq_bin_records counts: record
// 1, three per variable, four per cell. With 23 variables and 9 cells that is 1 + 69 + 36 = 106
// records, and irec is left at 107. The count and begin time must be set before the call, since
// they go into record 1.
void write_header(const BinFile& b, const std::vector<Var>& vars, i32 aux) {
  DirectFile d;
  d.open_or_stop(out_path(b.name), b.recl, FileMode::Create);
  ByteBuffer r;
  r.put(*b.nrec);
  r.put(*b.tbeg);
  // The third value is the end time. It equals the start time while the file has no snapshot, and
  // Snapshot replaces it with the time of the latest one.
  r.put(STARTTIME);
  r.put(DT);
  r.put(aux);
  r.put(b.nvar);
  r.put(ncell());
  r.put(KC);
  std::int64_t n = 1;
  d.write(n++, r);
  for (int pass = 0; pass < 3; ++pass)
    for (const Var& v : vars) {
      r.clear();
      r.text(pass == 0 ? v.name : pass == 1 ? v.unit : v.code, pass == 0 ? 20 : pass == 1 ? 10 : 3);
      d.write(n++, r);
    }
  read_lxly();
  for (int pass = 0; pass < 4; ++pass)
    for (i32 l = 2; l <= LA; ++l) {
      r.clear();
      if (pass == 0) r.put(IL(l));
      if (pass == 1) r.put(JL(l));
      if (pass == 2) r.put(XBINCELL(l));
      if (pass == 3) r.put(YBINCELL(l));
      d.write(n++, r);
    }
  *b.irec = static_cast<i32>(n);
}

// Creates the file (switch 1) or reopens it for appending (switch 2, a file that exists);
// aux is the AUX value of record 1 (set from the file on an append).
void open_file(const BinFile& b, const std::vector<Var>& vars, i32& aux) {
  const std::string path = out_path(b.name);
  if (*b.sw == 2) {
    DirectFile d;
    // A file that is missing or holds no records is not an error: control falls through, the
    // switch becomes 1 and the file is created as new.
    if (d.open(path, b.recl, FileMode::Append) && d.records() > 0) {
      console(
          (ListOut() << ("OLD FILE " + std::string(b.name) + " FOUND...OPENING FOR APPEND")).str());
      std::vector<unsigned char> rec;
      if (!d.read(1, rec)) stop_file(b, "RECORD 1 CANNOT BE READ");
      ByteReader r(rec);
      const i32 nrec = r.get_i32();
      const f32 tbeg = r.get_f32();
      // The two values skipped are the end time and DT. They are not compared, so a run with
      // another time step may append.
      r.get_f32();
      r.get_f32();
      const i32 faux = r.get_i32();
      const i32 nvar = r.get_i32(), cells = r.get_i32(), kc = r.get_i32();
      // These three numbers fix the position of each record, so a difference in any of them would
      // put new snapshots out of step with the old ones.
      if (nvar != b.nvar || cells != ncell() || kc != KC)
        stop_file(b, "THE FILE HOLDS NVAR, NCELL, KC = " + std::to_string(nvar) + ", " +
                         std::to_string(cells) + ", " + std::to_string(kc) + "; THIS RUN WRITES " +
                         std::to_string(b.nvar) + ", " + std::to_string(ncell()) + ", " +
                         std::to_string(KC) + ": NOTHING IS APPENDED");
      if (nrec < 0) stop_file(b, "RECORD 1 HOLDS A NEGATIVE SNAPSHOT COUNT");
      // The next record follows from the count in the header, not from the file length. A longer
      // file is accepted, and its surplus records are overwritten by the next snapshots.
      const std::int64_t need = wq_bin_records(nvar, cells, kc, nrec);
      if (d.records() < need)
        stop_file(b, "THE FILE HAS " + std::to_string(d.records()) + " RECORDS, FEWER THAN THE " +
                         std::to_string(need) + " ITS HEADER AND " + std::to_string(nrec) +
                         " SNAPSHOTS NEED: NOTHING IS APPENDED");
      *b.nrec = nrec;
      *b.tbeg = tbeg;
      WQBINREC = tbeg;
      aux = faux;
      *b.irec = static_cast<i32>(need + 1);
      // The switch is still 2 here, which is how INITBIN2 recognises a file that was really
      // appended to.
      return;
    }
    // The handle is closed before the path is removed and created again below.
    d.close();
    *b.sw = 1;
  }
  // With the switch at neither 1 nor 2 the output is off, and no file is touched.
  if (*b.sw != 1) return;
  WQBINREC = STARTTIME;
  *b.tbeg = STARTTIME;
  *b.nrec = 0;
  if (std::filesystem::exists(path)) {
    remove_if_exists(path);
    console((ListOut() << ("OLD FILE " + std::string(b.name) + " DELETED...")).str());
  }
  write_header(b, vars, aux);
}

// The variable count and record length are left at 0 because they depend on whether the run has
// macroalgae. INITBIN and family_snapshot fill them in before use; the diurnal and component files
// have fixed layouts of 20 * 4 = 80 and 33 * 4 = 132 bytes.
BinFile avg_file() { return {"WQWCAVG.BIN", &ISWQAVG, &NRECAVG, &IRECAVG, &TBEGAVG, 0, 0}; }
BinFile min_file() { return {"WQWCMIN.BIN", &ISWQMIN, &NRECMIN, &IRECMIN, &TBEGMIN, 0, 0}; }
BinFile max_file() { return {"WQWCMAX.BIN", &ISWQMAX, &NRECMAX, &IRECMAX, &TBEGMAX, 0, 0}; }
BinFile diu_file() { return {"WQDIURDO.BIN", &DOCOMPSW, &NRECDIU, &IRECDIU, &TBEGDIU, 20, 80}; }
BinFile comp_file() { return {"WQDOCOMP.BIN", &ISCOMP, &NRECCOMP, &IRECCOMP, &TBEGCOMP, 33, 132}; }

i32 avg_nvar() { return MACALGIDX != 0 ? 24 : 23; }

// A snapshot being added: the file open, record 1 rewritten, the time record written; records
// of the cells follow in order.
class Snapshot {
 public:
  // The file must already have its header, because record 1 is read back and rewritten with the
  // new count and end time. The count goes up before the cells are written, so a file cut off
  // inside a snapshot can hold fewer records than its header claims, and open_file then refuses
  // it.
  Snapshot(const BinFile& b, f32 t) : b_(b) {
    *b.nrec += 1;
    d_.open_or_stop(out_path(b.name), b.recl, FileMode::Append);
    std::vector<unsigned char> rec;
    if (!d_.read(1, rec)) stop_file(b, "RECORD 1 CANNOT BE READ");
    ByteReader r(rec);
    // Count, begin time and end time are read only to step past them; their new values come from
    // the state and from t.
    r.get_i32();
    r.get_f32();
    r.get_f32();
    buf_.put(*b.nrec);
    buf_.put(*b.tbeg);
    buf_.put(t);
    // Values 4 to 8 are copied from the file unchanged: DT, a real number, then the integers aux,
    // variable count, cells and layers.
    for (int v = 4; v <= 8; ++v) {
      if (v == 4)
        buf_.put(r.get_f32());
      else
        buf_.put(r.get_i32());
    }
    d_.write(1, buf_);
    n_ = *b.irec;
    buf_.clear();
    buf_.put(t);
    d_.write(n_++, buf_);
  }
  // Returns the one buffer shared by all records of the snapshot, emptied. Fill it and call put
  // before asking for the next; put has to be called once per cell and layer, cells outermost, or
  // the record count no longer agrees with wq_bin_records.
  ByteBuffer& record() {
    buf_.clear();
    return buf_;
  }
  void put() { d_.write(n_++, buf_); }
  // The next free record goes back to the state only here, so a snapshot must be destroyed before
  // another is begun on the same file.
  ~Snapshot() {
    *b_.irec = static_cast<i32>(n_);
    d_.close();
  }

 private:
  BinFile b_;
  DirectFile d_;
  ByteBuffer buf_;
  std::int64_t n_ = 0;
};

// Model time in seconds, kept in double precision: a year is 31,536,000 s, beyond the 16,777,216
// up to which a 32-bit float holds every whole second, and the snapshot clocks work on small
// differences of this value.
f64 model_seconds() {
  if (DYNSTEP_FLAG != 0) return TIME_SECONDS;
  return static_cast<f64>(N) * DT + static_cast<f64>(STARTTIME) * TIMEUNITSEC;
}

void add(FArray<f32, 2>& sum, FArray<f32, 2>& mn, FArray<f32, 2>& mx, i32 l, i32 k, f32 v) {
  sum(l, k) += v;
  mn(l, k) = std::min(mn(l, k), v);
  mx(l, k) = std::max(mx(l, k), v);
}

// Diurnal reaeration of the surface layer [1/day], negative.
f32 diurnal_reaeration(i32 l, i32 k, f32 t) {
  const i32 z = WQZONEMAP(l, k);
  const f32 h = HP(l);
  const f32 w = std::min(WINDSPD(l), 11.0f);
  // Wind part, with the speed capped at 11 above. A wind of 4 gives 0.728 * 2 + (0.1488 - 0.317) *
  // 4 = 0.783.
  f32 wr = 0.728f * std::sqrt(w) + (0.0372f * w - 0.317f) * w;
  const f32 umax = std::max(UVEL(l, k), UVEL(l + 1, k));
  const f32 vmax = std::max(VVEL(l, k), VVEL(LJPLUS(l), k));
  const f32 v = std::sqrt(umax * umax + vmax * vmax);
  f32 rk = 0.0f;
  // Selects the flow part rk. Case 0 also drops the wind part, case 1 is a constant per zone,
  // cases 2 to 4 scale with velocity and depth, and case 5 uses velocity alone without KRO. Any
  // other option leaves rk at 0, so only the wind acts.
  switch (IWQKA(z)) {
    case 0:
      rk = KRO(z);
      wr = 0.0f;
      break;
    case 1:
      rk = KRO(z);
      break;
    case 2:
      rk = std::sqrt(v) * KRO(z) / (std::sqrt(h) * h);
      break;
    case 3:
      rk = KRO(z) * std::pow(v, 0.67f) / std::pow(h, 1.85f);
      break;
    case 4: {
      // The effective depth flattens out as the water deepens: h = 2 gives 6 * (1 - 2 / 2.1524) =
      // 0.425, and it approaches 3 * 0.1524 = 0.457 for large h.
      const f32 he = (3.0f * h) * (1.0f - h / (h + 0.1524f));
      rk = KRO(z) * std::pow(v, 0.67f) / std::pow(he, 1.85f);
      break;
    }
    case 5:
      rk = v * 3.7f;
      break;
    default:
      break;
  }
  // Nearest entry of the temperature table, counted from 1. If the table began at 0 in steps of
  // 0.5, t = 10.2 would give lround(20.4) + 1 = 21. Temperatures outside the table use its end
  // entries, and the max keeps the upper bound of clamp from falling below the lower one.
  i32 m = static_cast<i32>(std::lround((t - TEMTBLMIN) / TEMTBLSTEP)) + 1;
  m = std::clamp(m, 1, std::max(NWQTEMP, 1));
  return -((wr * REAC(z) + rk * REAC(z)) * WQTDKR(m, z));
}

// Adds one step of one cell and layer to the diurnal sums. The array c is indexed from 1 like the
// model constituents, and c[1] to c[3] are the three algal groups, turned into chlorophyll by
// their ratios. The sums become means in diurnal_snapshot, which divides by NWQDIU.
void diurnal_add(i32 l, i32 k, f32 s, f32 t, const f32* c, f32 cm) {
  SALDIU(l, k) += s;
  TEMDIU(l, k) += t;
  DEPDIU(l, k) += LAYERFRAC(k) * HP(l);
  DOODIU(l, k) += std::max(c[19], 0.0f);
  CYADIU(l, k) += c[1] * CCHLC;
  DIADIU(l, k) += c[2] * CCHLD;
  GRNDIU(l, k) += c[3] * CCHLG;
  if (MACALGIDX != 0) MACDIU(l, k) += cm * CCHLM;
  PRODIU(l, k, 1) += WQCELLA4(l) * c[1] * 0.5f * DOCRESP;
  PRODIU(l, k, 2) += WQCELLA3(l) * c[2] * 0.5f * DOCRESP;
  PRODIU(l, k, 3) += WQCELLA2(l) * c[3] * 0.5f * DOCRESP;
  RESDIU(l, k, 1) += WQRATE4(l) * c[1] * 0.5f * DOCRESP;
  RESDIU(l, k, 2) += WQRATE3(l) * c[2] * 0.5f * DOCRESP;
  RESDIU(l, k, 3) += WQRATE2(l) * c[3] * 0.5f * DOCRESP;
  // Macroalgae rates and the sediment demand belong to the bottom layer only. The layers above are
  // set to 0, not added to, so their columns stay 0.
  if (k == 1) {
    if (MACALGIDX != 0) {
      PRODIU(l, 1, 4) += WQCELLA1(l) * cm * 0.5f * DOCMACPHO;
      RESDIU(l, 1, 4) += WQRATE1(l) * cm * 0.5f * DOCMACRES;
    }
    SODDIU(l, 1) += BENFLUX4(l);
  } else {
    PRODIU(l, k, 4) = 0.0f;
    RESDIU(l, k, 4) = 0.0f;
    SODDIU(l, k) = 0.0f;
  }
  // Oxygen saturation from the usual polynomial in the inverse absolute temperature, with a
  // salinity term that lowers it. Fresh water at 20 degrees gives about 9.1 mg/L.
  const f32 x = 1.0f / (t + 273.15f), x2 = x * x;
  DOSDIU(l, k) +=
      std::exp(((((157570.1f * x - 139.3441f) - 66423080.0f * x2) + x2 * x * 1.2438e10f) -
                x2 * x2 * 8.621949e11f) -
               s * ((0.017674f - x * 10.754f) + x2 * 2140.7f));
  // Only the surface layer exchanges oxygen with the air. In a one-layer run the same layer is
  // bottom and surface and receives both the sediment and the reaeration terms.
  if (k == KC)
    RKADIU(l, k) += diurnal_reaeration(l, k, t);
  else
    RKADIU(l, k) = 0.0f;
}

void diurnal_snapshot() {
  const BinFile b = diu_file();
  // The snapshot carries the mean time of its samples, not the time of the call. Without samples
  // the current output time is used, and the divisor below becomes 1.
  const f32 td = NWQDIU > 0 ? TWQDIU / static_cast<f32>(NWQDIU) : wq_output_time();
  Snapshot s(b, td);
  const f32 n = NWQDIU > 0 ? static_cast<f32>(NWQDIU) : 1.0f;
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      // The sums are turned into means in place, so WQZERO2 must follow before more samples are
      // added; WWQTSBIN calls it right after this function.
      for (FArray<f32, 2>* a : {&SALDIU, &TEMDIU, &SODDIU, &RKADIU, &DEPDIU, &DOODIU, &DOSDIU,
                                &CYADIU, &DIADIU, &GRNDIU, &MACDIU})
        (*a)(l, k) /= n;
      for (i32 g = 1; g <= 4; ++g) {
        PRODIU(l, k, g) /= n;
        RESDIU(l, k, g) /= n;
      }
      ByteBuffer& r = s.record();
      for (f32 v : {SALDIU(l, k), TEMDIU(l, k), DOSDIU(l, k), DOODIU(l, k), SODDIU(l, k),
                    RKADIU(l, k), DEPDIU(l, k)})
        r.put(v);
      for (i32 g = 1; g <= 4; ++g) {
        r.put(PRODIU(l, k, g));
        r.put(RESDIU(l, k, g));
      }
      r.put(CYADIU(l, k));
      r.put(DIADIU(l, k));
      r.put(GRNDIU(l, k));
      r.put(CYADIU(l, k) + DIADIU(l, k) + GRNDIU(l, k));
      if (MACALGIDX != 0) r.put(MACDIU(l, k));
      s.put();
    }
}

// Writes the limitation factors as plain means and the oxygen terms per unit of mean layer
// thickness, scaled to shares. Snapshot reads record 1, so INITBIN3 must have prepared the file
// first. The accumulators are overwritten on the way, which is why family_snapshot clears them
// with WQZERO3 straight afterwards.
void component_snapshot() {
  const BinFile b = comp_file();
  const f32 cnt = static_cast<f32>(NWQCOUNT);
  const f32 tc = NWQCOUNT > 0 ? WQSCALCC / cnt : wq_output_time();
  Snapshot s(b, tc);
  FArray<f32, 2>* limits[18] = {&WQCMPACC13, &WQCMPACC12, &WQCMPACC11, &WQCMPACC10, &WQCMPACC09,
                                &WQCMPACC08, &WQCMPACC07, &WQCMPACC06, &WQCMPACC17, &WQCMPACC16,
                                &WQCMPACC15, &WQCMPACC14, &WQCMPACC05, &WQCMPACC04, &WQCMPACC03,
                                &WQCMPACC02, &WQCMPACC01, &WQCMPACC18};
  FArray<f32, 2>* parts[10] = {&WQCMPACC23, &WQCMPACC19, &WQCMPACC27, &WQCMPACC29, &WQCMPACC26,
                               &WQCMPACC31, &WQCMPACC25, &WQCMPACC22, &WQCMPACC24, &WQCMPACC21};
  for (i32 l = 2; l <= LA; ++l)
    for (i32 k = 1; k <= KC; ++k) {
      if (NWQCOUNT > 0)
        for (FArray<f32, 2>* a : limits) (*a)(l, k) /= cnt;
      // A cell without thickness or without a net oxygen change has no shares: 0.
      const f32 mean_h = NWQCOUNT > 0 ? WQCMPACC28(l, k) / cnt : 0.0f;
      const f32 f = mean_h != 0.0f ? 1.0f / mean_h : 0.0f;
      WQCMPACC20(l, k) *= f;
      WQCMPACC30(l, k) *= f;
      DOTRANSACC2(l, k) *= f;
      const f32 sv = WQCMPACC20(l, k), dv = WQCMPACC30(l, k), av = DOTRANSACC2(l, k);
      // The factor scales the components so that a total of size |av| becomes sv - dv. With sv =
      // 9, dv = 7 and av = -4 it is 2 / 4 = 0.5, and a component of 3 is written as 1.5. If dv
      // exceeds sv, the factor and all the shares are 0.
      const f32 rr = av != 0.0f ? std::max(sv - dv, 0.0f) / std::fabs(av) : 0.0f;
      WQCMPACC28(l, k) = std::fabs(av) * rr;
      for (FArray<f32, 2>* a : parts) (*a)(l, k) = ((*a)(l, k) * f) * rr;
      DOTRANSACC(l, k) = (DOTRANSACC(l, k) * f) * rr;
      ByteBuffer& r = s.record();
      for (FArray<f32, 2>* a : limits) r.put((*a)(l, k));
      r.put(sv);
      for (FArray<f32, 2>* a : parts) r.put((*a)(l, k));
      r.put(dv);
      r.put(DOTRANSACC(l, k));
      r.put(av);
      r.put(WQCMPACC28(l, k));
      s.put();
    }
}

// The average family: the averages, the lines of the time-series cells, the minima, maxima.
void family_snapshot() {
  const f32 ta = TWQAVG / static_cast<f32>(std::max(NWQAVG, 1));
  const f32 n = static_cast<f32>(std::max(NWQAVG, 1));
  TextOut ts;
  ts.open_or_stop(out_path("WQWCTS.OUT"), FileMode::Append);
  BinFile fa = avg_file(), fmin = min_file(), fmax = max_file();
  fa.nvar = fmin.nvar = fmax.nvar = avg_nvar();
  fa.recl = fmin.recl = fmax.recl = LRECAVG;
  // The averages are worked out even when their file is switched off, because the time-series
  // lines use them too; the optional then stays empty and only the binary writing is skipped.
  std::optional<Snapshot> sa;
  if (ISWQAVG > 0) sa.emplace(fa, ta);
  const std::string tsfmt = "(3I5,F11.5,1P," + std::to_string(MACALGIDX != 0 ? 24 : 23) + "E11.3)";
  for (i32 l = 2; l <= LA; ++l) {
    bool series_cell = false;
    for (i32 m = 1; m <= IWQTS; ++m) series_cell = series_cell || LWQTS(m) == l;
    for (i32 k = 1; k <= KC; ++k) {
      // Division in place: from here to WQZERO the SUM arrays of this cell hold means.
      for (i32 nw = 1; nw <= NWQCONST; ++nw) WQVSUM(l, k, nw) /= n;
      for (FArray<f32, 2>* a : {&TOCSUM, &POCSUM, &P4DSUM, &SADSUM, &TPPSUM, &POPSUM, &TNNSUM,
                                &PONSUM, &SITSUM, &BODSUM, &SALSUM, &TEMSUM, &TSSSUM, &KETSUM})
        (*a)(l, k) /= n;
      const f32 ma = MACSUM(l, k) / n;
      const f32 cc = WQVSUM(l, k, 1) * CCHLC, cd = WQVSUM(l, k, 2) * CCHLD,
                cg = WQVSUM(l, k, 3) * CCHLG;
      const f32 chl = cc + cd + cg;
      if (series_cell) {
        Fmt f(tsfmt);
        f << IL(l) << JL(l) << k << ta << chl << TOCSUM(l, k) << WQVSUM(l, k, 6) << TPPSUM(l, k)
          << WQVSUM(l, k, 9) << WQVSUM(l, k, 10) << P4DSUM(l, k) << cc << TNNSUM(l, k)
          << WQVSUM(l, k, 13) << WQVSUM(l, k, 14) << WQVSUM(l, k, 15) << SITSUM(l, k)
          << WQVSUM(l, k, 16) << WQVSUM(l, k, 17) << SADSUM(l, k) << BODSUM(l, k)
          << WQVSUM(l, k, 19) << cd << cg << WQVSUM(l, k, NWQCONST);
        if (MACALGIDX != 0) f << ma;
        ts.write(f);
      }
      if (sa) {
        ByteBuffer& r = sa->record();
        for (f32 v : {SALSUM(l, k),
                      chl,
                      WQVSUM(l, k, 19),
                      TOCSUM(l, k),
                      WQVSUM(l, k, 6),
                      POCSUM(l, k),
                      TNNSUM(l, k),
                      WQVSUM(l, k, 13),
                      WQVSUM(l, k, 14),
                      WQVSUM(l, k, 15),
                      PONSUM(l, k),
                      TPPSUM(l, k),
                      WQVSUM(l, k, 9),
                      POPSUM(l, k),
                      P4DSUM(l, k),
                      SADSUM(l, k),
                      WQVSUM(l, k, 21),
                      WQVSUM(l, k, 18),
                      cd,
                      cg,
                      TSSSUM(l, k),
                      KETSUM(l, k),
                      TEMSUM(l, k)})
          r.put(v);
        if (MACALGIDX != 0) r.put(ma);
        sa->put();
      }
    }
  }
  ts.close();
  // Destroying the snapshot stores the next record number in IRECAVG and closes the file.
  sa.reset();
  // Writes one file of extremes, stamped with the same mean time as the averages. Chlorophyll is
  // the sum of the separate extremes of the three groups, which need not fall on one step: values
  // of 1 then 3 in one group and 4 then 2 in another total 5 both times, yet the minima add to 3.
  // P4DSUM is read as a mean, so this must run after the loop above.
  const auto extremes = [&](const BinFile& b, FArray<f32, 3>& v, FArray<f32, 2>& sal,
                            FArray<f32, 2>& toc, FArray<f32, 2>& poc, FArray<f32, 2>& tnn,
                            FArray<f32, 2>& pon, FArray<f32, 2>& tpp, FArray<f32, 2>& pop,
                            FArray<f32, 2>& sad, FArray<f32, 2>& tss, FArray<f32, 2>& ket,
                            FArray<f32, 2>& tem, FArray<f32, 2>& mac) {
    Snapshot s(b, ta);
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        ByteBuffer& r = s.record();
        for (f32 x :
             {sal(l, k),          v(l, k, 1) * CCHLC + v(l, k, 2) * CCHLD + v(l, k, 3) * CCHLG,
              v(l, k, 19),        toc(l, k),
              v(l, k, 6),         poc(l, k),
              tnn(l, k),          v(l, k, 13),
              v(l, k, 14),        v(l, k, 15),
              pon(l, k),          tpp(l, k),
              v(l, k, 9),         pop(l, k),
              P4DSUM(l, k),       sad(l, k),
              v(l, k, 21),        v(l, k, 18),
              v(l, k, 2) * CCHLD, v(l, k, 3) * CCHLG,
              tss(l, k),          ket(l, k),
              tem(l, k)})
          r.put(x);
        if (MACALGIDX != 0) r.put(mac(l, k));
        s.put();
      }
  };
  if (ISWQMIN > 0)
    extremes(fmin, WQVMIN, SALMIN, TOCMIN, POCMIN, TNNMIN, PONMIN, TPPMIN, POPMIN, SADMIN, TSSMIN,
             KETMIN, TEMMIN, MACMIN);
  if (ISWQMAX > 0)
    extremes(fmax, WQVMAX, SALMAX, TOCMAX, POCMAX, TNNMAX, PONMAX, TPPMAX, POPMAX, SADMAX, TSSMAX,
             KETMAX, TEMMAX, MACMAX);
  if (ISCOMP > 0) {
    component_snapshot();
    WQZERO3();
  }
  // Starts the next averaging interval. It comes last because the writers above still need the
  // sums, the extremes and the sample count.
  WQZERO();
}

std::vector<Var> table_a() { return {kTableA, kTableA + avg_nvar()}; }

}  // namespace

std::int64_t wq_bin_records(i32 nvar, i32 cells, i32 kc, i32 snapshots) {
  // The sums are done in 64 bits because the product of snapshots, cells and layers can pass the
  // 32-bit range. With 23 variables, 9 cells, 2 layers and 3 snapshots: 1 + 69 + 36 = 106 header
  // records plus 3 * (18 + 1) = 57 makes 163.
  const std::int64_t header = 1 + 3 * std::int64_t{nvar} + 4 * std::int64_t{cells};
  return header + std::int64_t{snapshots} * (std::int64_t{cells} * kc + 1);
}

// Sets LRECAVG, 92 or 96 bytes, which family_snapshot relies on later. The loop works on copies,
// but the counters behind their pointers are those of the state.
void INITBIN() {
  const i32 nvar = avg_nvar();
  LRECAVG = 4 * nvar;
  for (BinFile b : {avg_file(), min_file(), max_file()}) {
    b.nvar = nvar;
    b.recl = LRECAVG;
    open_file(b, table_a(), WQBINAUX);
  }
}

void INITBIN2() {
  LRECDIU = 80;
  // A local copy goes in, so NDIURDO changes only when the file was appended to and its interval
  // has passed the test below.
  i32 aux = NDIURDO;
  open_file(diu_file(), {kTableB, kTableB + 20}, aux);
  // An appended file keeps the interval it was written with.
  if (DOCOMPSW == 2) {
    if (aux < 1)
      stop_file(diu_file(), "RECORD 1 HOLDS THE DIURNAL INTERVAL AUX = " + std::to_string(aux) +
                                " STEPS, BELOW 1");
    NDIURDO = aux;
  }
}

void INITBIN3() {
  LRECCOMP = 132;
  std::vector<Var> vars;
  for (int i = 0; i < 33; ++i)
    vars.push_back({kTableCNames[i],
                    i < 18   ? "UNITLESS"
                    : i < 32 ? "MG/L/DAY"
                             : "METERS",
                    kTableCCodes[i]});
  open_file(comp_file(), vars, WQBINAUX);
}

// Clears the sums, extremes, time sum and sample count together; they describe one interval, and a
// count left over would falsify the next means.
void WQZERO() {
  for (i32 nw = 1; nw <= NWQCONST; ++nw)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        WQVSUM(l, k, nw) = 0.0f;
        WQVMIN(l, k, nw) = kMinStart;
        WQVMAX(l, k, nw) = 0.0f;
      }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      for (FArray<f32, 2>* a :
           {&SALSUM, &SALMAX, &TEMSUM, &TEMMAX, &TSSSUM, &TSSMAX, &KETSUM, &KETMAX, &TOCSUM,
            &TOCMAX, &POCSUM, &POCMAX, &TNNSUM, &TNNMAX, &PONSUM, &PONMAX, &TPPSUM, &TPPMAX,
            &POPSUM, &POPMAX, &SADSUM, &SADMAX, &MACSUM, &MACMAX, &P4DSUM, &SITSUM, &BODSUM})
        (*a)(l, k) = 0.0f;
      for (FArray<f32, 2>* a : {&SALMIN, &TEMMIN, &TSSMIN, &KETMIN, &TOCMIN, &POCMIN, &TNNMIN,
                                &PONMIN, &TPPMIN, &POPMIN, &SADMIN, &MACMIN})
        (*a)(l, k) = kMinStart;
    }
  NWQAVG = 0;
  TWQAVG = 0.0f;
}

void WQZERO2() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      for (FArray<f32, 2>* a : {&SALDIU, &TEMDIU, &DOSDIU, &DOODIU, &SODDIU, &RKADIU, &DEPDIU,
                                &CYADIU, &DIADIU, &GRNDIU, &MACDIU})
        (*a)(l, k) = 0.0f;
      for (i32 g = 1; g <= 4; ++g) PRODIU(l, k, g) = RESDIU(l, k, g) = 0.0f;
    }
  TWQDIU = 0.0f;
  NWQDIU = 0;
}

void WQZERO3() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l)
      for (FArray<f32, 2>* a :
           {&WQCMPACC01, &WQCMPACC02, &WQCMPACC03, &WQCMPACC04, &WQCMPACC05, &WQCMPACC06,
            &WQCMPACC07, &WQCMPACC08, &WQCMPACC09, &WQCMPACC10, &WQCMPACC11, &WQCMPACC12,
            &WQCMPACC13, &WQCMPACC14, &WQCMPACC15, &WQCMPACC16, &WQCMPACC17, &WQCMPACC18,
            &WQCMPACC19, &WQCMPACC20, &WQCMPACC21, &WQCMPACC22, &WQCMPACC23, &WQCMPACC24,
            &WQCMPACC25, &WQCMPACC26, &WQCMPACC27, &WQCMPACC28, &WQCMPACC29, &WQCMPACC30,
            &WQCMPACC31, &DOTRANSACC, &DOTRANSACC2})
        (*a)(l, k) = 0.0f;
  WQSCALCC = 0.0f;
  NWQCOUNT = 0;
}

void WWQTSBIN() {
  if (!WQBINSTARTED) {
    INITBIN();
    INITBIN2();
    WQBINSTARTED = true;
    // The snapshot clocks start at this call, unless a restart has given those of the run
    // that wrote it (a model time after that run's first call, so above 0 when it started
    // at time 0 or later).
    const f64 now = model_seconds();
    // A clock that is 0, negative or not a number counts as unset and starts now, so the first
    // snapshot falls one full interval after this call.
    if (!(WQBINLAST > 0.0)) WQBINLAST = now;
    if (!(WQDIULAST > 0.0)) WQDIULAST = now;
  }
  const f32 t = wq_output_time();
  const i32 nc = NWQCONST;
  // Every cell and layer is gathered on its own, so the pass runs layer by layer over the
  // cells, which lie side by side in memory.
  for (i32 nw = 1; nw <= nc; ++nw)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = 2; l <= LA; ++l) {
        const f32 v = wq_step_mean(l, k, nw);
        WQVSUM(l, k, nw) += v;
        WQVMIN(l, k, nw) = std::min(WQVMIN(l, k, nw), v);
        WQVMAX(l, k, nw) = std::max(WQVMAX(l, k, nw), v);
      }
  // The decay shares of the five-day oxygen demand, one set per zone in use.
  const auto e = [](f32 kk) { return 1.0f - std::exp(-5.0f * kk); };
  const f32 e_lc = e(KLC), e_nit = e(NITM);
  // No zone is loaded yet, so the first cell computes its shares. After that the exponentials are
  // redone only where the zone differs from that of the cell before.
  i32 zone = -1;
  f32 e_dc = 0, e_cd = 0, e_bc = 0, e_bd = 0, e_bg = 0;
  // Filled from subscript 1 to NWQCONST, with c[0] unused, so the number of constituents may not
  // exceed 23.
  f32 c[24] = {};
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 nw = 1; nw <= nc; ++nw) c[nw] = wq_step_mean(l, k, nw);
      const f32 cm = MACALGIDX != 0 ? wq_step_mean(l, k, MACALGIDX) : 0.0f;
      const f32 a = c[1] + c[2] + c[3];
      add(TOCSUM, TOCMIN, TOCMAX, l, k, c[4] + c[5] + c[6] + a);
      add(POCSUM, POCMIN, POCMAX, l, k, c[4] + c[5] + a);
      if (MACALGIDX != 0) add(MACSUM, MACMIN, MACMAX, l, k, cm * CCHLM);
      f32 p4d, sad, x = 0.0f;
      // Splits phosphate and silica into dissolved and sorbed parts. Option 1 sorbs on the
      // particulate part of c[20]; the min keeps the dissolved part from exceeding the total, so
      // tp does not go negative for this reason. Option 2 sorbs on WQLIGHT, and otherwise all of
      // it counts as dissolved. With KPO4P * tp = 1, half of c[10] stays in solution.
      if (IWQSRP == 1) {
        const f32 d = std::max(c[19], 0.0f);
        const f32 td = std::min(TAMSOLANOX * std::exp(-d * TAMSOLDO), c[20]);
        const f32 tp = c[20] - td;
        p4d = c[10] / (KPO4P * tp + 1.0f);
        sad = c[17] / (KSAP * tp + 1.0f);
        x = p4d;
      } else if (IWQSRP == 2) {
        p4d = c[10] / (KPO4P * WQLIGHT(l, k) + 1.0f);
        sad = c[17] / (KSAP * WQLIGHT(l, k) + 1.0f);
      } else {
        p4d = c[10];
        sad = c[17];
      }
      P4DSUM(l, k) += p4d;
      add(SADSUM, SADMIN, SADMAX, l, k, sad);
      const f32 xp = std::max(x, 0.0f);
      // Phosphorus to carbon ratio of the algae, which varies with dissolved phosphate. x is set
      // only under option 1; elsewhere it is 0, the exponential counts as 1 and the ratio is the
      // constant 1 / (CPPRM1 + CPPRM2).
      const f32 apc = 1.0f / (CPPRM2 * (xp > 0.0f ? std::exp(-xp * CPPRM3) : 1.0f) + CPPRM1);
      const f32 ap = apc * a;
      add(TPPSUM, TPPMIN, TPPMAX, l, k, c[7] + c[8] + c[9] + c[10] + ap);
      add(POPSUM, POPMIN, POPMAX, l, k, c[7] + c[8] + ap);
      const f32 an = ANCC * c[1] + ANCD * c[2] + ANCG * c[3];
      add(TNNSUM, TNNMIN, TNNMAX, l, k, c[11] + c[12] + c[13] + c[14] + c[15] + an);
      add(PONSUM, PONMIN, PONMAX, l, k, c[11] + c[12] + an);
      if (IWQSIL == 1)
        SITSUM(l, k) += c[16] + c[17] + SICRATIO * c[2];
      else
        SITSUM(l, k) = 0.0f;
      const i32 z = WQZONEMAP(l, k);
      if (z != zone) {
        zone = z;
        e_dc = e(KDC(z)), e_cd = e(KCD(z)), e_bc = e(BMRC(z)), e_bd = e(BMRD(z));
        e_bg = e(BMRG(z));
      }
      // Carbon is turned into oxygen at 2.67 g per g (32 / 12) and ammonia nitrogen at 4.57 g per
      // g for nitrification. c[18] is already an oxygen demand but goes through the same factor as
      // the carbon pools.
      BODSUM(l, k) += 2.67f * (e_lc * c[5] + e_dc * c[6] + e_cd * c[18] + e_bc * c[1] +
                               e_bd * c[2] + e_bg * c[3]) +
                      4.57f * c[14] * e_nit;
      const f32 tem = TEM(l, k), s = std::max(SAL(l, k), 0.0f);
      add(TEMSUM, TEMMIN, TEMMAX, l, k, tem);
      add(SALSUM, SALMIN, SALMAX, l, k, s);
      add(TSSSUM, TSSMIN, TSSMAX, l, k, std::max(WQLIGHT(l, k), 0.0f));
      add(KETSUM, KETMIN, KETMAX, l, k, WQLAYK1(l, k));
      if (DOCOMPSW > 0) diurnal_add(l, k, s, tem, c, cm);
    }
  TWQAVG += t;
  NWQAVG += 1;
  if (DOCOMPSW > 0) {
    NWQDIU += 1;
    TWQDIU += t;
  }
  // A snapshot is due at the call nearest to its time: an interval given in rounded days
  // (0.0417 for an hour) still falls on the step at its end.
  const f64 now = model_seconds();
  // With 60 s steps and an interval of 0.0417 days = 3602.88 s, the call at 3600 s is due because
  // 3600 + 30 passes the limit; without the half step it would slip to 3660 s.
  const f64 slack = 0.5 * static_cast<f64>(DTSTEP);
  if (now - WQBINLAST + slack >= static_cast<f64>(WQTSINTV) * 86400.0) {
    family_snapshot();
    // The clock restarts at the actual time of the call, so the rounding of the interval does not
    // build up from one snapshot to the next.
    WQBINLAST = now;
  }
  if (now - WQDIULAST + slack >= static_cast<f64>(NDIURDO) * DT) {
    if (DOCOMPSW > 0) diurnal_snapshot();
    // The reset and the new clock time apply even with the diurnal output off; the writing alone
    // depends on the switch.
    WQZERO2();
    WQDIULAST = now;
  }
}

}  // namespace kova
