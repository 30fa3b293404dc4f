// Files of the diagenesis state: the per-cell initial sets of wqsdici.inp, the restart read
// from wqsdrst.bin or wqsdrst.inp and written to #output/WQSDRST.OUT, the text time series
// WQSDTS1.OUT and WQSDTS2.OUT at chosen cells, and the binary series WQSDTS.BIN of the
// interval means of eight quantities in every cell.
#include <filesystem>
#include <string>
#include <vector>

#include "common/common.hpp"
#include "grid/restart_fields.hpp"
#include "state/state.hpp"
#include "wq/diagenesis.hpp"
#include "wq/sm_reader.hpp"

namespace kova {

namespace {

// The error_code overload does not throw: a path that cannot be examined counts as absent.
bool file_exists(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

// Goes before any lookup in IJCT or LIJ, which are indexed by (i, j); the callers rely on && to
// stop at a pair off the grid.
bool on_grid(i32 i, i32 j) { return i >= 1 && i <= IC && j >= 1 && j <= JC; }
bool water(i32 i, i32 j) { return IJCT(i, j) >= 1 && IJCT(i, j) <= 8; }

// Brings the text to exactly n characters, so a longer line is cut as well as a shorter one filled
// with blanks.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

i32 classes() { return WQC2V8; }

// The form of the values WSMRST writes, "(I5,1P,100E16.8)": nine digits, every 32-bit value
// bit for bit; the "(I5,1P,100E12.4)" of earlier writers is read too.
constexpr restart::Form kE16_8{8, true, "E16.8"};
constexpr restart::Form kE12_4{4, true, "E12.4"};
// Three pools of classes() values each and nine single values: with three classes 3 * 3 + 9 = 18,
// the number of names in the heading WSMRST writes.
i32 record_values() { return 3 * classes() + 9; }

// The diagenesis cell record of cell l, in file order, from or into v.
void get_record(i32 l, std::vector<f32>& v) {
  v.clear();
  // This order is the file format. put_record, check_record and the heading in WSMRST repeat it,
  // and a change in one must be made in all.
  for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
    for (i32 m = 1; m <= classes(); ++m) v.push_back((*a)(l, m));
  for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
    v.push_back((*a)(l));
}

void put_record(i32 l, const std::vector<f32>& v) {
  std::size_t k = 0;
  for (FArray<f32, 2>* a : {&GPON, &GPOP, &GPOC})
    for (i32 m = 1; m <= classes(); ++m) (*a)(l, m) = v[k++];
  for (FArray<f32, 1>* a : {&G1NH4, &G2NH4, &G2NO3, &G2PO4, &G2H2S, &GPSI, &G2SI, &GBST, &GT})
    (*a)(l) = v[k++];
  // Comes after the new values are in place; RSMICI ends its work on a cell with the same call.
  sm_drop_remainders(l);
}

// The values of a restart record of cell l: every value a finite number, the particulate pools
// 0 or more.
void check_record(const std::string& file, i32 l, const std::vector<f32>& v) {
  // k runs through the flat record in the order of get_record. Both restart readers call this
  // before put_record, so the values are checked before they reach the state arrays.
  std::size_t k = 0;
  for (const char* name : {"GPON", "GPOP", "GPOC"})
    for (i32 m = 1; m <= classes(); ++m)
      restart::check_cell_value(file, std::string(name) + "(" + std::to_string(m) + ")", l, v[k++],
                                restart::kNonNegative);
  for (const char* name :
       {"G1NH4", "G2NH4", "G2NO3", "G2PO4", "G2H2S", "GPSI", "G2SI", "GBST", "GT"})
    restart::check_cell_value(file, name, l, v[k++], restart::kFinite);
}

// A restart must name every water cell: the count of entries alone misses a cell listed twice.
void check_cell(const SmFile& f, i32 l, std::vector<char>& seen) {
  // The range test must come before the mark below, because l indexes seen, which has LA + 1
  // entries so that the cell number serves as index.
  if (l < 2 || l > LA)
    f.stop("CELL INDEX L = " + std::to_string(l) + " IS NOT 2 TO LA = " + std::to_string(LA));
  seen[static_cast<std::size_t>(l)] = 1;
}

// The readers take exactly LA - 1 records for the LA - 1 cells 2 to LA, so a repeated cell leaves
// another unmarked. With LA = 4 and records for cells 2, 3, 3, the entry of cell 4 is still 0 and
// the run stops naming it.
void check_all(const SmFile& f, const std::vector<char>& seen) {
  for (i32 l = 2; l <= LA; ++l)
    if (!seen[static_cast<std::size_t>(l)])
      f.stop("CELL L = " + std::to_string(l) + " IS MISSING (A CELL IS LISTED TWICE OR LEFT OUT)");
}

// Reads one record of step and time, then two records for each cell: its index and its values. The
// data come through in; f serves only to report a missing cell in check_all.
void read_binary_restart(const std::string& path) {
  console(" WQ: READING WQSDRST.BIN");
  SmFile f("wqsdrst.bin");
  RecordIn in;
  if (!in.open(path)) fatal_stop("CANNOT OPEN WQSDRST.BIN");
  restart::restart_file_read("WQSDRST.BIN");
  std::vector<unsigned char> rec;
  i32 nrec = 0;
  // Fetches the next record into rec and checks its length before anything is decoded from it.
  // nrec goes up first, so messages count records from 1.
  auto next = [&](std::size_t bytes, const char* what) {
    ++nrec;
    if (!in.next(rec))
      fatal_stop("WQSDRST.BIN ENDS OR IS DAMAGED AT RECORD " + std::to_string(nrec) + " (" + what +
                 ")");
    if (rec.size() != bytes)
      fatal_stop("WQSDRST.BIN RECORD " + std::to_string(nrec) + " (" + what + ") HOLDS " +
                 std::to_string(rec.size()) + " BYTES, NOT " + std::to_string(bytes));
  };
  // Step and time are only shown on the console; the run's own clock is not set from them.
  next(8, "STEP AND TIME");
  {
    ByteReader r(rec);
    const i32 nn = r.get_i32();
    const f32 t = r.get_f32();
    console(Fmt("(A,I7,F11.5)") << " READING BINARY WQSDRST.BIN FILE ...    NN, TIME = " << nn
                                << t);
  }
  std::vector<char> seen(static_cast<std::size_t>(LA + 1), 0);
  std::vector<f32> v(static_cast<std::size_t>(record_values()));
  for (i32 k = 1; k <= LA - 1; ++k) {
    next(4, "CELL INDEX");
    const i32 l = ByteReader(rec).get_i32();
    if (l < 2 || l > LA)
      fatal_stop("WQSDRST.BIN RECORD " + std::to_string(nrec) + ": CELL INDEX L = " +
                 std::to_string(l) + " IS NOT 2 TO LA = " + std::to_string(LA));
    seen[static_cast<std::size_t>(l)] = 1;
    // Four bytes a value, so 72 bytes for a record of 18 values. A file written with another
    // number of classes stops here.
    next(4 * v.size(), "CELL RECORD");
    ByteReader r(rec);
    for (f32& x : v) x = r.get_f32();
    check_record("WQSDRST.BIN", l, v);
    put_record(l, v);
  }
  check_all(f, seen);
}

}  // namespace

// The binary file wins when both exist, and the text file is then not opened. Either way the file
// must give every cell from 2 to LA once.
void RSMRST() {
  if (const auto bin = find_input("wqsdrst.bin")) {
    read_binary_restart(*bin);
    return;
  }
  console(" WQ: READING WQSDRST.INP");
  SmFile f("wqsdrst.inp");
  f.open();
  restart::restart_file_read("WQSDRST.INP");
  // Passes the two heading lines WSMRST writes; the cell records must start on the third line.
  f.skip(2);
  std::vector<char> seen(static_cast<std::size_t>(LA + 1), 0);
  std::vector<f32> v(static_cast<std::size_t>(record_values()));
  restart::FileForms forms(kE16_8, kE12_4);
  for (i32 k = 1; k <= LA - 1; ++k) {
    i32 l = 0;
    ListRead r = f.in.read();
    r >> l;
    const restart::FormFault bad = forms.take_reals(r, v.data(), static_cast<i64>(v.size()));
    f.check(r);
    // The cell index is checked before a fault of form is reported, since that message names the
    // cell.
    check_cell(f, l, seen);
    // A number of another form than the writer's was cut short or not written by a run.
    if (bad.at >= 0)
      f.stop("WQSDRST.INP: VALUE " + std::to_string(bad.at + 1) + " OF THE RECORD OF CELL L = " +
             std::to_string(l) + ": " + restart::form_text(bad.text, forms.form()));
    check_record("WQSDRST.INP", l, v);
    put_record(l, v);
  }
  check_all(f, seen);
  f.close();
}

// Reads one set of a file that may hold several, and returns in itnsmici the day given on the line
// that closes the set. SMICILINE carries the position in the file from one call to the next.
void RSMICI(i32& itnsmici) {
  console(" WQ: SD READING WQSDICI.INP");
  SmFile f("wqsdici.inp");
  f.open();
  // The file is read on from where the previous set ended.
  f.skip(SMICILINE);
  TextOut out;
  out.open_or_stop(out_path("WQ3D.OUT"), FileMode::Append);
  // The three title lines stand only at the top of the file, so they are copied only when no line
  // has been used yet.
  if (SMICILINE == 0) {
    out.line("");
    for (int n = 0; n < 3; ++n) out.write(Fmt("(A79)") << pad(f.next_line(), 79));
  }
  out.line("");
  out.write(Fmt("(A,I5,A)") << "* INITIAL CONDITIONS AT " << itnsmici
                            << " TH DAY FROM MODEL START");
  f.skip();
  out.write(Fmt("(A79)") << pad(f.next_line(), 79));
  const i32 n = classes();
  std::vector<f32> pon(static_cast<std::size_t>(n)), pop(pon), poc(pon);
  f32 one[9];
  for (i32 k = 1; k <= LA - 1; ++k) {
    i32 i = 0, j = 0;
    {
      ListRead r = f.in.read();
      r >> i >> j;
      r.items(pon.data(), n).items(pop.data(), n).items(poc.data(), n).items(one, 9);
      f.check(r);
    }
    Fmt o("(2I5,100E12.4)");
    o << i << j;
    o.items(pon.data(), n).items(pop.data(), n).items(poc.data(), n).items(one, 9);
    // The record is echoed before its cell is checked, so the output shows the line that stops the
    // run.
    out.write(o);
    if (!on_grid(i, j) || !water(i, j)) {
      console_text((ListOut() << "I, J, LINE# = " << i << j << k).str());
      f.stop("ERROR!! INVALID (I,J) IN FILE WQSDICI.INP");
    }
    const i32 l = LIJ(i, j);
    for (i32 m = 1; m <= n; ++m) {
      GPON(l, m) = pon[static_cast<std::size_t>(m - 1)];
      GPOP(l, m) = pop[static_cast<std::size_t>(m - 1)];
      GPOC(l, m) = poc[static_cast<std::size_t>(m - 1)];
    }
    // The targets stand in the order of the nine single values in the file, the same order as in
    // the restart record.
    f32* const dst[9] = {&G1NH4(l), &G2NH4(l), &G2NO3(l), &G2PO4(l), &G2H2S(l),
                         &GPSI(l),  &G2SI(l),  &GBST(l),  &GT(l)};
    for (int q = 0; q < 9; ++q) *dst[q] = one[q];
    sm_drop_remainders(l);
  }
  // The closing line has the next day in its first 7 columns and, after one blank, a possible END
  // in columns 9 to 11. "     30 END" gives next = 30 and end = "END".
  const std::string marker = f.next_line();
  const i32 next = f.int_field(marker, 0, 7);
  // The length test is needed because substr throws when its start lies beyond the end of the
  // string; a short line simply gives no END.
  const std::string end = marker.size() > 8 ? marker.substr(8, 3) : std::string();
  itnsmici = next;
  out.write(Fmt("(I7,1X,A3)") << next << end);
  // Remembers how many lines are used up, which the skip at the top of the next call passes over.
  SMICILINE = f.in.line_number();
  // END marks the last set and switches the reading of further sets off.
  if (end == "END") ISMICOPT = 0;
  f.close();
}

// Writes the text restart that RSMRST reads back: two heading lines, then one line for each cell
// from 2 to LA. commit comes last, after all cells are written.
void WSMRST() {
  ReplaceFile o(out_path("WQSDRST.OUT"));
  o.write(Fmt("(A,I10,F13.5)") << "CC  SM RESTART FILE TIME STEP, TIME = " << N
                               << sm_time(TIMEUNITSEC));
  {
    Fmt t("(A5,18A12)");
    t << "    L";
    for (const char* s :
         {"GPON1", "GPON2", "GPON3", "GPOP1", "GPOP2", "GPOP3", "GPOC1", "GPOC2", "GPOC3", "G1NH4",
          "G2NH4", "G2NO3", "G2PO4", "G2H2S", "GPSI", "G2SI", "GBST", "GT"})
      t << s;
    o.write(t);
  }
  std::vector<f32> v;
  for (i32 l = 2; l <= LA; ++l) {
    get_record(l, v);
    // Nine significant digits bring a 32-bit value back unchanged. RSMRST expects this form, or
    // the shorter E12.4, so a new format here needs a matching form there.
    Fmt c("(I5,1P,100E16.8)");
    c << l;
    c.items(v.data(), static_cast<i64>(v.size()));
    o.write(c);
  }
  o.commit();
}

void WSMTS() {
  TextOut o1, o2;
  o1.open_or_stop(out_path("WQSDTS1.OUT"), FileMode::Append);
  o2.open_or_stop(out_path("WQSDTS2.OUT"), FileMode::Append);
  const f32 t = sm_time(TSERTIMEUNIT);
  for (i32 m = 1; m <= ISMTS; ++m) {
    const i32 l = LSMTS(m);
    Fmt a("(2I5,F11.5,1P,21E11.3)");
    // 21 values, as many as the format holds; the last three are the sums of each particulate pool
    // over its three classes.
    a << IL(l) << JL(l) << t << G1NH4(l) << G2NH4(l) << BENFLUX2(l) << SMDIAG5(l) << G2NO3(l)
      << BENFLUX3(l) << SMDIAG4(l) << G2PO4(l) << BENFLUX5(l) << SMDIAG6(l) << G2H2S(l)
      << BENFLUX4(l) << BENFLUX1(l) << SMDIAG3(l) << G2SI(l) << BENFLUX6(l) << GT(l) << GBST(l)
      << GPON(l, 1) + GPON(l, 2) + GPON(l, 3) << GPOP(l, 1) + GPOP(l, 2) + GPOP(l, 3)
      << GPOC(l, 1) + GPOC(l, 2) + GPOC(l, 3);
    o1.write(a);
    Fmt b("(2I5,F11.5,1P,21E11.3)");
    b << IL(l) << JL(l) << t << SMDIAG2(l) << SMDIAG1(l) << D1PO4(l) << D1SI(l) << SS(l) << JNIT(l)
      << JDEN(l) << JAQH2S(l) << JGCH4(l) << DGFN(l) << DGFP(l) << DGFC(l);
    // Nine values after the twelve above fill the 21 fields. The arrays are taken in the order 2,
    // 1, 3, which fixes the columns of the file.
    for (FArray<f32, 2>* g : {&SMGFLUX2, &SMGFLUX1, &SMGFLUX3})
      for (i32 m3 = 1; m3 <= 3; ++m3) b << (*g)(l, m3);
    o2.write(b);
  }
}

// Sums, summed time and count are cleared together, because WSMTSBIN divides all of them by the
// one count SMSUMN.
void WQZERO4() {
  for (i32 l = 2; l <= LA; ++l)
    SMSUMSOD(l) = SMSUMNH4(l) = SMSUMNO3(l) = SMSUMPO4(l) = SMSUMSAD(l) = SMSUMCOD(l) = SMSUMT(l) =
        SMSUMBST(l) = 0.0f;
  SMSUMTIME = 0.0f;
  SMSUMN = 0;
}

namespace {

constexpr int kVars = 8;
// Bytes in each record of the direct file. Every header text, cell value and block row takes a
// whole record, so record numbers can be computed.
constexpr int kRecl = 128;
// The order of the names, units and codes must match the order of the sums in WSMTSBIN, as a
// reader pairs them by position.
constexpr const char* kNames[kVars] = {
    "SOD_BENTHIC_FLUX", "NH4_BENTHIC_FLUX", "NO3_BENTHIC_FLUX",     "PO4D_BENTHIC_FLUX",
    "SAD_BENTHIC_FLUX", "COD_BENTHIC_FLUX", "SEDIMENT_TEMPERATURE", "BENTHIC_STRESS"};
constexpr const char* kUnits[kVars] = {"G/M2/DAY", "G/M2/DAY", "G/M2/DAY", "G/M2/DAY",
                                       "G/M2/DAY", "G/M2/DAY", "DEGC",     "DAYS"};
constexpr const char* kCodes[kVars] = {"SOD", "FNH", "FNO", "FP4", "FSA", "FCO", "SMT", "BST"};

[[noreturn]] void bin_mismatch(const std::string& field, const std::string& file_value,
                               const std::string& run_value) {
  fatal_stop("WQSDTS.BIN CANNOT BE CONTINUED: ITS " + field + " IS " + file_value +
             ", THE RUN'S IS " + run_value);
}

// Cuts the first and the last character off the list output, so the number can stand inside a
// message.
std::string num(f32 v) {
  std::string s = (ListOut() << v).str();
  return s.substr(1, s.size() - 2);
}

// Fills SDTSX and SDTSY by cell from the DXDYOPT rows of the file. A cell that no row names keeps
// the 0 set by INITBIN4.
void lxly_centres() {
  SmFile f("lxly.inp");
  f.open();
  f.skip(4);
  for (i32 k = 1; k <= DXDYOPT; ++k) {
    i32 i = 0, j = 0;
    f32 x = 0, y = 0;
    f.read({&i, &j, &x, &y});
    if (!on_grid(i, j) || LIJ(i, j) < 2) {
      log_warning(" LXLY.INP LINE " + std::to_string(f.in.line_number()) + ": (I,J) = (" +
                  std::to_string(i) + "," + std::to_string(j) +
                  ") IS NO WATER CELL; THE LINE IS NOT USED");
      continue;
    }
    SDTSX(LIJ(i, j)) = x;
    SDTSY(LIJ(i, j)) = y;
  }
  f.close();
}

}  // namespace

// With ISSDBIN = 2 and a file present, checks that file and takes up its counters; with 2 and no
// file it turns to 1. With 1 it writes a new header and deletes an old file. Other values leave
// the file alone. IRECSDTS ends as the record where the next block starts.
void INITBIN4() {
  for (i32 l = 1; l <= LCDIMWQ; ++l) SDTSX(l) = SDTSY(l) = 0.0f;
  NSDTSREC = 0;
  LRECSDTS = kRecl / 4;
  const i32 c = LA - 1;
  const std::string path = out_path("WQSDTS.BIN");
  if (ISSDBIN == 2 && file_exists(path)) {
    console_text((ListOut() << "OLD FILE WQSDTS.BIN FOUND...OPENING FOR APPEND").str());
    DirectFile d;
    d.open_or_stop(path, kRecl, FileMode::Append);
    std::vector<unsigned char> h;
    if (!d.read(1, h)) fatal_stop("WQSDTS.BIN HAS NO HEADER RECORD");
    ByteReader r(h);
    const i32 blocks = r.get_i32();
    const f32 start = r.get_f32();
    // Passes over the third word, the mean time of the latest block, which is not needed to
    // continue; the read keeps the later fields in step.
    r.get_f32();
    const f32 dt = r.get_f32();
    const i32 freq = r.get_i32(), v = r.get_i32(), cells = r.get_i32(), k = r.get_i32();
    // Only a file of this run's grid, step and interval can be continued.
    if (dt != DT) bin_mismatch("TIME STEP DT", num(dt), num(DT));
    if (freq != SMTSFREQ)
      bin_mismatch("INTERVAL SMTSFREQ", std::to_string(freq), std::to_string(SMTSFREQ));
    if (v != kVars) bin_mismatch("VARIABLE COUNT", std::to_string(v), std::to_string(kVars));
    if (cells != c) bin_mismatch("CELL COUNT", std::to_string(cells), std::to_string(c));
    if (k != 1) bin_mismatch("VALUES PER CELL", std::to_string(k), "1");
    if (blocks < 0) bin_mismatch("BLOCK COUNT", std::to_string(blocks), "0 OR MORE");
    // Number of the first free record: one header, 3 * 8 text records, four records a cell, and 1
    // + c records a block. With c = 3 and 2 blocks it is 2 + 24 + 12 + 8 = 46, so the file must
    // hold 45 records.
    const i64 next = 2 + 3 * kVars + 4 * static_cast<i64>(c) + static_cast<i64>(blocks) * (1 + c);
    if (d.records() != next - 1)
      bin_mismatch("LENGTH", std::to_string(d.records()) + " RECORDS",
                   std::to_string(next - 1) + " RECORDS FOR " + std::to_string(blocks) + " BLOCKS");
    NSDTSREC = blocks;
    // The start time stays that of the run that created the file, and later header updates write
    // it back.
    WQBINREC = start;
    IRECSDTS = static_cast<i32>(next);
    return;
  }
  if (ISSDBIN == 2) ISSDBIN = 1;
  if (ISSDBIN != 1) return;
  WQBINREC = STARTTIME;
  // The cell centres first: a missing lxly.inp stops the run before any file is touched.
  lxly_centres();
  if (file_exists(path)) {
    remove_if_exists(path);
    console_text((ListOut() << "OLD FILE WQSDTS.BIN DELETED...").str());
  }
  DirectFile d;
  d.open_or_stop(path, kRecl, FileMode::Create);
  i64 rec = 0;
  ByteBuffer b;
  // Eight words of four bytes: block count, two times, step, interval, variables, cells and values
  // per cell. INITBIN4 reads them back in this order, and WSMTSBIN relies on the last five
  // starting at byte 12.
  b.put(i32{0});
  b.put(WQBINREC);
  b.put(STARTTIME);
  b.put(DT);
  b.put(SMTSFREQ);
  b.put(i32{kVars});
  b.put(c);
  b.put(i32{1});
  d.write(++rec, b);
  for (const char* s : kNames) {
    b.clear();
    // The longest name, SEDIMENT_TEMPERATURE, fills all 20 characters.
    b.text(s, 20);
    d.write(++rec, b);
  }
  for (const char* s : kUnits) {
    b.clear();
    b.text(s, 10);
    d.write(++rec, b);
  }
  for (const char* s : kCodes) {
    b.clear();
    b.text(s, 3);
    d.write(++rec, b);
  }
  for (FArray<i32, 1>* a : {&IL, &JL})
    for (i32 l = 2; l <= LA; ++l) {
      b.clear();
      b.put((*a)(l));
      d.write(++rec, b);
    }
  for (FArray<f32, 1>* a : {&SDTSX, &SDTSY})
    for (i32 l = 2; l <= LA; ++l) {
      b.clear();
      b.put((*a)(l));
      d.write(++rec, b);
    }
  // Equals the formula for a continued file with 0 blocks: for 3 cells, 1 + 24 + 12 = 37 records
  // are written and the first block starts at 38.
  IRECSDTS = static_cast<i32>(rec + 1);
  d.close();
}

namespace {

i32 sm_steps_per_call() { return TIMELOOPOPT <= 0 ? 2 : 1; }

// floor(a / b) for b > 0.
i32 floor_div(i32 a, i32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The step reached at the end of the present call. One call covers one or two steps, so the tests
// below look at the span from s - sm_steps_per_call() to s, not at s alone.
i32 sm_schedule_step() { return ITNWQ * sm_steps_per_call(); }

bool sm_in_window() {
  const i32 s = sm_schedule_step();
  return SMTSBEG <= s && s <= SMTSEND;
}

// True when a multiple of every lies in the steps this call covers, even if s itself is no
// multiple. With two steps a call and every = 5, s = 6 gives 6 / 5 = 1 against 4 / 5 = 0, so step
// 5 is not missed.
bool sm_interval_due(i32 every) {
  if (every <= 0) return false;
  const i32 s = sm_schedule_step();
  return floor_div(s, every) > floor_div(s - sm_steps_per_call(), every);
}

// The span is open below and closed above, so neighbouring calls do not both claim a marker. With
// two steps a call, marker 7 is met at s = 8 (6 < 7 <= 8) and not at s = 6 or 10.
bool sm_marker_reached(i32 marker) {
  const i32 s = sm_schedule_step();
  return s - sm_steps_per_call() < marker && marker <= s;
}

void WSMTSBIN() {
  if (ISSDBIN <= 0 || !sm_interval_due(SMTSFREQ)) return;
  // An interval without samples writes no block and leaves the counters alone; the divisions below
  // need at least one.
  if (SMSUMN < 1) return;
  const f32 tbar = SMSUMTIME / static_cast<f32>(SMSUMN);
  NSDTSREC += 1;
  DirectFile d;
  d.open_or_stop(out_path("WQSDTS.BIN"), kRecl, FileMode::Append);
  std::vector<unsigned char> h;
  if (!d.read(1, h)) fatal_stop("WQSDTS.BIN HAS LOST ITS HEADER RECORD");
  ByteBuffer b;
  b.put(NSDTSREC);
  b.put(WQBINREC);
  b.put(tbar);
  // Keeps the five words from byte 12 on, step to values per cell, as they stand in the file; only
  // the three words before them are new.
  b.raw(h.data() + 12, 20);
  // The header counts the new block before its rows are written. If the run breaks off within the
  // block, the file is shorter than its count demands and INITBIN4 refuses to continue it.
  d.write(1, b);
  b.clear();
  b.put(tbar);
  d.write(IRECSDTS, b);
  const f32 n = static_cast<f32>(SMSUMN);
  for (i32 l = 2; l <= LA; ++l) {
    b.clear();
    for (FArray<f32, 1>* s :
         {&SMSUMSOD, &SMSUMNH4, &SMSUMNO3, &SMSUMPO4, &SMSUMSAD, &SMSUMCOD, &SMSUMT, &SMSUMBST}) {
      (*s)(l) = (*s)(l) / n;
      b.put((*s)(l));
    }
    // The record at IRECSDTS holds the mean time, cell 2 follows at + 1 and cell LA at + LA - 1.
    // The block thus takes LA records, by which IRECSDTS then moves on.
    d.write(IRECSDTS + l - 1, b);
  }
  IRECSDTS += LA;
  d.close();
  WQZERO4();
}

}  // namespace kova
