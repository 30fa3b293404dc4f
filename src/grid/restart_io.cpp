// Records of the restart files: the snapshot header and the fixed-width records of the
// writers, the side tables of the concentration open boundaries, and the strict record
// reader of "restart.inp" with its stops.
#include "grid/restart_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "state/state.hpp"

namespace kova::restart {

f32 header_time() {
  if (DYNSTEP_FLAG == 0) return (static_cast<f32>(N) * DT + STARTTIME * TIMEUNITSEC) / TIMEUNITSEC;
  return static_cast<f32>(TIME_SECONDS / static_cast<f64>(TIMEUNITSEC));
}

void write_header(ReplaceFile& f) {
  // The steps since the cold start, which a run restarted from this file counts on from.
  Fmt h("(I20,4X,F12.4)");
  h << N + NSTEPSBEFORE << header_time();
  f.write(h);
}

void write_reals(ReplaceFile& f, const f32* v, int n) {
  Fmt r("(13E17.8)");
  r.items(v, n);
  f.write(r);
}

void write_ints(ReplaceFile& f, const i32* v, int n) {
  Fmt r("(12I10)");
  r.items(v, n);
  f.write(r);
}

f32 Values::depth(const FArray<f32, 1>& h, i32 l) const {
  return still ? std::max(-BELV(l), 0.9f * HDRYMIN) : h(l);
}

f32 Values::salinity(const FArray<f32, 2>& s, i32 l, i32 k) const {
  return still ? std::max(s(l, k), 0.0f) : s(l, k);
}

void write_flow_records(ReplaceFile& f, i32 l, const Values& v, std::vector<f32>& buf) {
  const f32 d[5] = {v.depth(HP, l), v.depth(H1P, l), v.depth(HWQSTEP, l), v.depth(HWQSTEP0, l),
                    BELV(l)};
  Fmt r1("(5E17.8)");
  r1.items(d, 5);
  f.write(r1);
  const f32 q[4] = {v.flow(QXEXT, l), v.flow(QXEXT1, l), v.flow(QYEXT, l), v.flow(QYEXT1, l)};
  write_reals(f, q, 4);
  for (const FArray<f32, 2>* u : {&UVEL, &UVEL1, &VVEL, &VVEL1}) {
    buf.clear();
    for (i32 k = 1; k <= KC; ++k) buf.push_back(v.velocity(*u, l, k));
    write_reals(f, buf.data(), KC);
  }
  const struct {
    const FArray<f32, 2>* a;
    f32 lower;
  } turb[5] = {{&TURBQ2, QQMIN},
               {&TURBQ2P, QQMIN},
               {&TURBQ2L, QQLMIN},
               {&TURBQ2LP, QQLMIN},
               {&QQLOWER, QQPAR12}};
  for (const auto& t : turb) {
    buf.clear();
    for (i32 k = 0; k <= KC; ++k) buf.push_back(v.turbulence(*t.a, t.lower, l, k));
    write_reals(f, buf.data(), KC + 1);
  }
}

void write_layers(ReplaceFile& f, const FArray<f32, 2>& a, i32 l, std::vector<f32>& buf,
                  const Values* salinity) {
  for (i32 k = 1; k <= KC; ++k)
    buf.push_back(salinity != nullptr ? salinity->salinity(a, l, k) : a(l, k));
  write_reals(f, buf.data(), static_cast<int>(buf.size()));
  buf.clear();
}

void write_boundary_memory(ReplaceFile& f, i32 nc, std::vector<f32>& buf, std::vector<i32>& ibuf) {
  for (int side = 1; side <= 4; ++side) {
    const FArray<i32, 3>& steps = side_steps(side);
    const FArray<f32, 3>& concs = side_concs(side);
    for (i32 m = 1; m <= side_count(side); ++m) {
      ibuf.clear();
      for (i32 k = 1; k <= KC; ++k) ibuf.push_back(steps(m, k, nc) - N);
      write_ints(f, ibuf.data(), KC);
      buf.clear();
      for (i32 k = 1; k <= KC; ++k) buf.push_back(concs(m, k, nc));
      write_reals(f, buf.data(), KC);
    }
  }
}

i32 side_count(int side) {
  switch (side) {
    case 1:
      return NCBS;
    case 2:
      return NCBW;
    case 3:
      return NCBE;
    default:
      return NCBN;
  }
}

FArray<i32, 3>& side_steps(int side) {
  switch (side) {
    case 1:
      return OBCNLOS1;
    case 2:
      return OBCNLOS2;
    case 3:
      return OBCNLOS3;
    default:
      return OBCNLOS4;
  }
}

FArray<f32, 3>& side_concs(int side) {
  switch (side) {
    case 1:
      return OBCCLOS1;
    case 2:
      return OBCCLOS2;
    case 3:
      return OBCCLOS3;
    default:
      return OBCCLOS4;
  }
}

const char* side_name(int side) {
  static const char* const names[] = {"", "SOUTH", "WEST", "EAST", "NORTH"};
  return side >= 1 && side <= 4 ? names[side] : "";
}

i32 bed_layers() { return std::min(KB, KBDIM); }

void continue_step_counts(i32 steps) {
  NSTEPSBEFORE = steps;
  // Before step N the count stands at ((N - 1) mod NBALSTEPS) + 1 from the cold start on.
  if (TIMELOOPOPT == 0 && NBALSTEPS >= 1) NBALCOUNT = 1 + steps % NBALSTEPS;
  if (HDMTPAR350 > HDMTPAR348) {
    const f64 start = static_cast<f64>(TIMEUNITSEC) * static_cast<f64>(STARTTIME) / 86400.0;
    while (start > HDMTPAR350) {
      HDMTPAR348 += 365.0;
      HDMTPAR350 += 365.0;
    }
  }
}

void turbulence_velocity_from_intensity() {
  for (i32 k = 1; k <= KC - 1; ++k)
    for (i32 l = 1; l <= LC; ++l) TURBLEN(l, k) = std::sqrt(TURBQ2(l, k));
  for (i32 l = 2; l <= LA; ++l) TURBLEN(l, 0) = std::sqrt(TURBQ2(l, 0));
}

void zero_dummy_layers_variant() {
  for (i32 l : {1, LC})
    for (i32 k = 1; k <= KC; ++k) {
      for (FArray<f32, 2>* a : {&SAL, &SAL1, &TEM, &TEM1, &DYE, &DYE1, &SFL, &SFL1, &QXLAY, &QXLAY1,
                                &QYLAY, &QYLAY1, &UVEL2, &VVEL2})
        (*a)(l, k) = 0.0f;
      SED(l, k, 1) = 0.0f;
      SED1(l, k, 1) = 0.0f;
    }
}

namespace {

std::string value_text(f32 v) {
  const std::string s = (ListOut() << v).str();
  return s.substr(1, s.size() - 2);
}

[[noreturn]] void dry_stop(const std::string& what, i32 l, const char* a, f32 va, const char* b,
                           f32 vb) {
  fatal_stop("RESTART.INP: " + what + cell_text(l) + " GETS THE DEPTHS " + a + " = " +
             value_text(va) + " AND " + b + " = " + value_text(vb) +
             " [m]; A RESTART NEEDS A DEPTH ABOVE 0 IN EVERY WATER CELL AND AT EVERY FACE");
}

bool wet(f32 h) { return h > 0.0f && h <= 3.0e38f; }

// The fastest flow a snapshot may hold [m/s]: orders of magnitude beyond any river, tide or
// surge (sound crosses water at 1.5 km/s); faster is a damaged number, not a flow.
constexpr f32 kFastest = 1.0e5f;

}  // namespace

void check_flows(const char* flows, const char* velocities) {
  const auto too_fast = [](f32 q, f32 across) { return std::fabs(q) > kFastest * across; };
  for (i32 l = 2; l <= LA; ++l) {
    // Closed faces carry nothing (the readers have cut their flows).
    const struct {
      const char* name;
      bool open;
      f32 q, across;
    } faces[4] = {{"QXEXT", FACEU(l) > 0.5f, QXEXT(l), HU(l) * YLENU(l)},
                  {"QXEXT1", FACEU(l) > 0.5f, QXEXT1(l), H1U(l) * YLENU(l)},
                  {"QYEXT", FACEV(l) > 0.5f, QYEXT(l), HV(l) * XLENV(l)},
                  {"QYEXT1", FACEV(l) > 0.5f, QYEXT1(l), H1V(l) * XLENV(l)}};
    for (const auto& f : faces)
      if (f.open && too_fast(f.q, std::max(f.across, 0.0f)))
        fatal_stop(std::string("RESTART.INP: ") + flows + " OF " + cell_text(l) + ": THE FLOW " +
                   f.name + " = " + value_text(f.q) + " [m3/s] CROSSES A FACE OF " +
                   value_text(f.across) +
                   " m2 FASTER THAN 100 km/s; NO WATER BODY FLOWS SO: THE FILE IS DAMAGED OR "
                   "NOT A SNAPSHOT OF THIS GRID");
    for (i32 k = 1; k <= KC; ++k) {
      const struct {
        const char* name;
        f32 u;
      } layers[4] = {{"UVEL", UVEL(l, k)},
                     {"UVEL1", UVEL1(l, k)},
                     {"VVEL", VVEL(l, k)},
                     {"VVEL1", VVEL1(l, k)}};
      for (const auto& u : layers)
        if (too_fast(u.u, 1.0f))
          fatal_stop(std::string("RESTART.INP: ") + velocities + " OF " + cell_text(l) +
                     ": THE VELOCITY " + u.name + " OF LAYER " + std::to_string(k) + " = " +
                     value_text(u.u) +
                     " m/s IS FASTER THAN 100 km/s; NO WATER BODY FLOWS SO: THE FILE IS "
                     "DAMAGED OR NOT A SNAPSHOT OF THIS GRID");
    }
  }
}

void check_variant_depths() {
  for (i32 l = 2; l <= LA; ++l)
    if (!wet(HP(l)) || !wet(H1P(l))) dry_stop("", l, "HP", HP(l), "H1P", H1P(l));
  for (i32 l = 2; l <= LA; ++l) {
    if (!wet(HU(l)) || !wet(H1U(l))) dry_stop("THE WEST FACE OF ", l, "HU", HU(l), "H1U", H1U(l));
    if (!wet(HV(l)) || !wet(H1V(l))) dry_stop("THE SOUTH FACE OF ", l, "HV", HV(l), "H1V", H1V(l));
  }
}

void depth_reciprocals() {
  for (i32 l = 2; l <= LA; ++l) {
    HPAUX(l) = 1.0f / HP(l);
    VFLOWHD(l) = 1.0f / HU(l);
    UFLOWHD(l) = 1.0f / HV(l);
    H1UAUX(l) = 1.0f / H1U(l);
    H1VAUX(l) = 1.0f / H1V(l);
  }
}

void layer_flows_and_salinity_floor() {
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = 2; l <= LA; ++l) {
      QXLAY1(l, k) = YLENU(l) * H1U(l) * UVEL1(l, k);
      QXLAY(l, k) = YLENU(l) * HU(l) * UVEL(l, k);
      QYLAY1(l, k) = XLENV(l) * H1V(l) * VVEL1(l, k);
      QYLAY(l, k) = XLENV(l) * HV(l) * VVEL(l, k);
      SAL(l, k) = std::max(SAL(l, k), 0.0f);
      SAL1(l, k) = std::max(SAL1(l, k), 0.0f);
    }
}

std::string cell_text(i32 l) {
  return "CELL L = " + std::to_string(l) + " (I,J = " + std::to_string(IL(l)) + " " +
         std::to_string(JL(l)) + ")";
}

namespace {

constexpr const char* kName = "RESTART.INP";

std::string place_text(const Where& w) {
  std::string s = w.record;
  if (w.cls > 0 && w.side == 0) s += " OF CLASS " + std::to_string(w.cls);
  if (w.l > 0) s += " OF " + cell_text(w.l);
  if (w.side > 0) {
    s += std::string(" OF ") + side_name(w.side) + " BOUNDARY CELL M = " + std::to_string(w.m) +
         ", GROUP " + std::to_string(w.group);
    if (w.cls > 0) s += " CLASS " + std::to_string(w.cls);
    s += " (CONSTITUENT " + std::to_string(w.nc) + ")";
  }
  if (w.link > 0) s += " OF CHANNEL LINK NMD = " + std::to_string(w.link);
  return s;
}

// The index the first line of a coded stop ends with, and its label.
void coded_index(const Where& w, const char*& label, i32& index) {
  if (w.code >= 1023 && w.code <= 1030) {
    label = " M =";
    index = w.m;
  } else if (w.code == 1032) {
    label = " NMD =";
    index = w.link;
  } else {
    label = " L =";
    index = w.l;
  }
}

bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// An integer in the columns of an I field: blanks are ignored, a sign may lead.
bool integer_field(std::string_view s, i32& v) {
  std::string t;
  for (char c : s)
    if (c != ' ' && c != '\t') t += c;
  if (t.empty()) {
    v = 0;
    return true;
  }
  std::size_t k = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (k == t.size()) return false;
  i64 x = 0;
  for (; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    x = x * 10 + (t[k] - '0');
    if (x > 2147483648LL) return false;
  }
  if (t[0] == '-') x = -x;
  if (x > 2147483647LL) return false;
  v = static_cast<i32>(x);
  return true;
}

}  // namespace

// ---- What a file of the main layout that does not fit this run was written for.

namespace {

// The sizes a snapshot of the main layout depends on.
struct Layout {
  i32 cells = 0, layers = 0, bed = 0;
  bool group[8] = {};   // 1 to 7: the groups whose records the file holds
  i32 classes[8] = {};  // 5 to 7: toxic, cohesive and sand classes
  i32 boundary_cells = 0;
};

Layout this_run() {
  Layout x;
  x.cells = LA - 1;
  x.layers = KC;
  x.bed = bed_layers();
  for (int g = 1; g <= 7; ++g) x.group[g] = RSTOVERRIDE(g) == 1;
  x.classes[GRP_TOX] = NTOX;
  x.classes[GRP_SED] = NSED;
  x.classes[GRP_SND] = NSND;
  for (int side = 1; side <= 4; ++side) x.boundary_cells += side_count(side);
  return x;
}

// The values on each line of a file of layout x, after the header: a record of n values
// takes lines of per (13 reals, 12 integers) and a last line of the rest. Ends where the
// volume sources begin when whole is false.
std::vector<i32> line_counts(const Layout& x, bool whole) {
  std::vector<i32> v;
  const auto rec = [&](i32 n, i32 per = 13) {
    for (; n > per; n -= per) v.push_back(per);
    if (n > 0) v.push_back(n);
  };
  const i32 kc = x.layers;
  for (i32 c = 0; c < x.cells; ++c) {
    rec(5);
    rec(4);
    for (int k = 0; k < 4; ++k) rec(kc);
    for (int k = 0; k < 5; ++k) rec(kc + 1);
    for (int g = 1; g <= 3; ++g)
      if (x.group[g]) {
        rec(kc);
        rec(kc);
      }
    if (x.group[4]) {
      rec(kc + 1);
      rec(kc + 1);
    }
    for (int g = 5; g <= 7; ++g)
      if (x.group[g])
        for (i32 n = 0; n < x.classes[g]; ++n) {
          rec(x.bed);
          rec(kc);
          rec(x.bed);
          rec(kc);
        }
    if (x.group[6] || x.group[7])
      for (int k = 0; k < 4; ++k) rec(x.bed);
  }
  i32 tables = 0;
  for (int g = 1; g <= 4; ++g) tables += x.group[g] ? 1 : 0;
  for (int g = 5; g <= 7; ++g) tables += x.group[g] ? x.classes[g] : 0;
  for (i32 t = 0; t < tables * x.boundary_cells; ++t) {
    rec(kc, 12);
    rec(kc);
  }
  if (!whole) return v;
  for (i32 c = 0; c < x.cells; ++c) rec(kc + 1);
  for (i32 n = 0; n < NCHANCON; ++n) v.push_back(8);
  if (GWEXCHOPT >= 1)
    for (i32 c = 0; c < x.cells; ++c) rec(2);
  return v;
}

bool fits(const std::vector<i32>& file, const Layout& x) {
  return file == line_counts(x, true) || file == line_counts(x, false);
}

const char* const kGroupNames[8] = {
    "",       "SALINITY",          "TEMPERATURE", "DYE", "SHELLFISH LARVAE",
    "TOXICS", "COHESIVE SEDIMENT", "SAND"};

// The one size in which the file differs from this run, in words, or empty text when no single
// change of a group, the layer count, the bed layers or the cell count makes it fit; nothing
// when its lines hold as many values as this run's records do, so that the sizes are not what
// stopped the read.
std::optional<std::string> what_differs() {
  const auto path = find_input("restart.inp");
  if (!path) return std::string();
  InputFile in;
  if (!in.open(*path, kName)) return std::string();
  std::vector<i32> file;
  std::string line;
  if (!in.next_line(line)) return std::string();
  while (in.next_line(line)) {
    i32 n = 0;
    bool word = false;
    for (char c : line) {
      const bool sep = c == ' ' || c == '\t' || c == '\r' || c == ',';
      if (!sep && !word) ++n;
      word = !sep;
    }
    file.push_back(n);
  }
  while (!file.empty() && file.back() == 0) file.pop_back();
  const Layout run = this_run();
  if (fits(file, run)) return std::nullopt;
  for (int g = 1; g <= 7; ++g) {
    Layout x = run;
    x.group[g] = !x.group[g];
    const std::string row = "CARD C6 ROW " + std::to_string(g) + " VALUE 9";
    const std::string name = std::string(kGroupNames[g]) + " (GROUP " + std::to_string(g) + ")";
    if (g >= 5 && run.classes[g] == 0) {
      // A group this run has no classes of: the file's class count is tried.
      for (i32 n = 1; n <= 50 && x.group[g]; ++n) {
        x.classes[g] = n;
        if (fits(file, x))
          return "THE FILE HOLDS THE " + name + " WITH " + std::to_string(n) +
                 " CLASSES, WHICH THIS RUN HAS NONE OF (CARD C22)";
      }
      continue;
    }
    if (!fits(file, x)) continue;
    if (x.group[g])
      return "THE FILE HOLDS THE " + name + ", WHICH " + row +
             " = 0 OF THIS RUN DOES NOT READ: SET IT TO 1 TO CARRY THE GROUP OVER, OR WRITE THE "
             "FILE WITH VALUE 10 = 0 IN THAT ROW";
    return "THE FILE DOES NOT HOLD THE " + name + ", WHICH " + row +
           " = 1 OF THIS RUN READS: SET IT TO 0 TO START THE GROUP FROM ITS INITIAL FIELD, OR "
           "WRITE THE FILE WITH VALUE 10 = 1 IN THAT ROW";
  }
  for (i32 kc = 1; kc <= 200; ++kc) {
    Layout x = run;
    x.layers = kc;
    if (kc != run.layers && fits(file, x))
      return "THE FILE WAS WRITTEN FOR " + std::to_string(kc) +
             " LAYERS; THIS RUN HAS KC = " + std::to_string(run.layers);
  }
  if (run.group[6] || run.group[7])
    for (i32 kb = 1; kb <= 200; ++kb) {
      Layout x = run;
      x.bed = kb;
      if (kb != run.bed && fits(file, x))
        return "THE FILE WAS WRITTEN FOR " + std::to_string(kb) +
               " BED LAYERS; THIS RUN HAS KB = " + std::to_string(run.bed);
    }
  // The cell count: the lines of one cell's records and of the cell records after the tables
  // give it from the file's length.
  Layout one = run, two = run;
  one.cells = 1;
  two.cells = 2;
  for (bool whole : {true, false}) {
    const i64 a = static_cast<i64>(line_counts(one, whole).size());
    const i64 per = static_cast<i64>(line_counts(two, whole).size()) - a;
    const i64 rest = static_cast<i64>(file.size()) - (a - per);
    if (per <= 0 || rest <= 0 || rest % per != 0) continue;
    Layout x = run;
    x.cells = static_cast<i32>(rest / per);
    if (x.cells != run.cells && file == line_counts(x, whole))
      return "THE FILE HOLDS " + std::to_string(x.cells) + " WATER CELLS; THIS RUN'S GRID HAS " +
             std::to_string(run.cells) + " (LA - 1)";
  }
  return std::string();
}

}  // namespace

RestartInput::RestartInput(bool main) : main_(main) {
  const auto path = find_input("restart.inp");
  if (!path) fatal_stop(not_found_message(kName) + "\n THE RESTART SWITCH OF CARD C2 READS IT");
  if (!in_.open(*path, kName))
    fatal_stop(std::string("CANNOT OPEN INPUT FILE: ") + kName + " (" + std::strerror(errno) + ")");
  restart_file_read(kName);
}

void RestartInput::stop(const Where& w, const std::string& why, bool show_line,
                        bool mismatch) const {
  std::string m = "  READ ERROR ON FILE RESTART.INP ";
  if (main_) {
    m += "ERR " + std::to_string(w.code);
    if (w.code != 1000) {
      const char* label = "";
      i32 index = 0;
      coded_index(w, label, index);
      Fmt f("(A,I6)");
      f << label << index;
      std::string t = f.str();
      t.pop_back();
      m += t;
    }
  }
  m += "\n " + place_text(w) + ": " + why;
  if (show_line) m += "\n" + in_.detail();
  if (mismatch) {
    // A file whose lines hold as many values as this run's records (a damaged value in a file
    // of the right layout) fits: its sizes are not the cause.
    const std::optional<std::string> differs = main_ ? what_differs() : std::string();
    if (differs && !differs->empty())
      m += "\n THE FILE DOES NOT FIT THIS RUN: " + *differs;
    else if (differs)
      m += "\n THE FILE DOES NOT FIT THIS RUN: ITS LAYERS, BED LAYERS, CLASSES, CELLS, BOUNDARY "
           "CELLS OR GROUPS DIFFER (THE GROUPS READ ARE CARD C6 COLUMN 9 OF THIS RUN; THE "
           "WRITER TOOK COLUMN 10 OF ITS OWN)";
  }
  fatal_stop(m);
}

void RestartInput::stop_value(const Where& w, const char* what, int i, int n, f64 v,
                              const Limits& lim) const {
  stop(w,
       std::string(what) + " (VALUE " + std::to_string(i) + " OF " + std::to_string(n) +
           ") = " + number_text(v) + ": ALLOWED IS " + limits_text(lim) +
           ". THE FILE IS DAMAGED OR WAS NOT WRITTEN BY A RUN OF THIS SET-UP",
       false);
}

i32 RestartInput::header_columns(const Where& w) {
  std::string line;
  if (!in_.next_line(line)) stop(w, "THE FILE IS EMPTY", false);
  i32 v = 0;
  if (!integer_field(std::string_view(line).substr(0, std::min<std::size_t>(10, line.size())), v))
    stop(w, "COLUMNS 1 TO 10 DO NOT READ AS AN INTEGER", true);
  // The writer's step count fills columns 1 to 20; a header that holds none there counts as 0.
  i32 steps = 0;
  if (!integer_field(std::string_view(line).substr(0, std::min<std::size_t>(20, line.size())),
                     steps) ||
      steps < 0)
    steps = 0;
  // The writer's time: the F12.4 field after the step count and four blanks.
  time_field_ = line.size() > 24 ? line.substr(24, 12) : std::string();
  has_time_ = false;
  if (!blank(time_field_)) {
    const std::string& field = time_field_;
    char* end = nullptr;
    const f64 t = std::strtod(field.c_str(), &end);
    has_time_ = end != field.c_str() && std::isfinite(t) &&
                field.find_first_not_of(" \t\r", static_cast<std::size_t>(end - field.c_str())) ==
                    std::string::npos;
    header_time_ = t;
  }
  // A time that does not stand in its columns: one that begins in the four blank columns
  // before them, or runs on past column 36.
  const std::string_view gap =
      std::string_view(line).substr(std::min<std::size_t>(20, line.size()), 4);
  time_beyond_ = !blank(gap) || (line.size() > 36 && line[36] != ' ' && line[35] != ' ');
  // The restarted run counts on from it: a count near the end of the 32-bit range would carry
  // the step counter over it.
  if (steps > kCount.hi) stop_value(w, "THE STEP COUNT OF COLUMNS 1 TO 20", 1, 1, steps, kCount);
  return steps;
}

void RestartInput::say_clock_offset() const {
  if (!(TIMEUNITSEC > 0.0f)) return;
  if (!has_time_ || time_beyond_) {
    // No time to hold the start against: the run starts unchecked, and says so.
    char start[64];
    std::snprintf(start, sizeof start, "%.4f", static_cast<f64>(STARTTIME));
    std::string why;
    if (blank(time_field_))
      why =
          "COLUMNS 25 TO 36 OF ITS FIRST LINE, WHERE THE WRITER PUTS THE TIME OF ITS STATE, ARE "
          "EMPTY";
    else if (time_beyond_)
      why =
          "THE TIME OF ITS FIRST LINE DOES NOT STAND IN COLUMNS 25 TO 36, WHERE THE WRITER PUTS "
          "IT";
    else
      why =
          "COLUMNS 25 TO 36 OF ITS FIRST LINE, WHERE THE WRITER PUTS THE TIME OF ITS STATE, HOLD "
          "'" +
          time_field_ +
          "', NOT A FINITE NUMBER (A TIME OF 10000000 TIME UNITS OR MORE DOES NOT FIT THEM)";
    log_warning(" " + std::string(kName) + ": " + why + ": THE RUN STARTS AT TIME " + start +
                    " (CARD C8 VALUE 2) WITHOUT A CHECK AGAINST THE TIME OF THE FILE'S STATE",
                true);
    return;
  }
  const f64 unit = static_cast<f64>(TIMEUNITSEC);
  const f64 start = static_cast<f64>(STARTTIME);
  const f64 offset = (header_time_ - start) * unit;  // [s], the state ahead of the clock
  // The header's last decimal is 1e-4 time units: closer than half of it, the two may agree.
  const f64 tell = std::max(0.5 * static_cast<f64>(DT), 0.5e-4 * unit);
  if (!(std::fabs(offset) >= tell)) return;
  const f64 steps = DT > 0.0f ? offset / static_cast<f64>(DT) : 0.0;
  char line[320];
  std::snprintf(line, sizeof line,
                " %s HOLDS THE STATE OF TIME %.4f, BUT THE RUN STARTS AT TIME %.4f (CARD C8 VALUE "
                "2): ITS CLOCK RUNS ABOUT %.0f S (%.1f STEPS) %s ITS STATE",
                kName, header_time_, start, std::fabs(offset), std::fabs(steps),
                offset > 0.0 ? "BEHIND" : "AHEAD OF");
  log_warning(line, true);
}

void RestartInput::header_value(const Where& w) {
  i32 v = 0;
  ListRead r = in_.read();
  r >> v;
  const ReadStatus st = r.status();
  if (st == ReadStatus::END) stop(w, "THE FILE IS EMPTY", false);
  if (st == ReadStatus::ERROR || r.taken() != 1)
    stop(w, "THE FIRST VALUE DOES NOT READ AS AN INTEGER", true);
}

bool RestartInput::record(const Where& w, i32* ip, int ni, f32* rp, int nr, bool end_ok) {
  const int n = ni + nr;
  ListRead r = in_.read();
  r.items(ip, ni);
  FormFault bad;
  if (main_)
    bad = take_reals(r, rp, nr, kE17_8);
  else
    r.items(rp, nr);
  const ReadStatus st = r.status();
  const int got = r.taken();
  if (st == ReadStatus::END) {
    if (got == 0 && end_ok) return false;
    if (got == 0) stop(w, "THE FILE ENDED WHERE THIS RECORD BEGINS", false, true);
    stop(w,
         "THE FILE ENDED INSIDE THIS RECORD, AFTER " + std::to_string(got) + " OF " +
             std::to_string(n) + " VALUES",
         true, true);
  }
  if (st == ReadStatus::ERROR)
    stop(w,
         "VALUE " + std::to_string(got + 1) + " OF " + std::to_string(n) +
             (got < ni ? " DOES NOT READ AS AN INTEGER" : " DOES NOT READ AS A NUMBER"),
         true, true);
  if (got < n)
    stop(w,
         "AN EMPTY VALUE OR A SLASH LEAVES " + std::to_string(n - got) + " OF ITS " +
             std::to_string(n) + " VALUES UNREAD",
         true);
  for (int i = 0; i < nr; ++i)
    if (!std::isfinite(rp[i]))
      stop_value(w, "THE VALUE", ni + i + 1, n, static_cast<f64>(rp[i]), kFinite);
  if (bad.at >= 0)
    stop(w,
         "VALUE " + std::to_string(ni + bad.at + 1) + " OF " + std::to_string(n) + ": " +
             form_text(bad.text, kE17_8),
         true);
  const std::string left = main_ ? r.left_over() : std::string();
  if (!left.empty())
    stop(w,
         "VALUES ARE LEFT ON THE RECORD'S LAST LINE AFTER ITS " + std::to_string(n) +
             " VALUES: " + left,
         true, true);
  return true;
}

void RestartInput::expect_end(const Where& last) {
  std::string line;
  while (in_.next_line(line)) {
    if (blank(line)) continue;
    // A line of text (a note) is no record of another layout: the file's sizes are not the
    // cause, and it is named as what it is.
    if (!holds_data(line))
      stop(last,
           "LINE " + std::to_string(in_.line_number()) +
               " AFTER THE LAST RECORD IS A LINE OF TEXT, NOT A RECORD: THE WRITER ENDS THE FILE "
               "WITH ITS LAST RECORD, AND THE READER TAKES NOTHING AFTER IT (REMOVE THE LINE)",
           true);
    stop(last, "THE FILE GOES ON AFTER THE LAST RECORD THIS RUN READS", true, true);
  }
}

}  // namespace kova::restart

namespace kova {

bool started_from_snapshot() {
  return RESTARTINMODE == 1 || RESTARTINMODE == -1 || RESTARTINMODE == 2 || RESTARTINMODE == 10;
}

}  // namespace kova
