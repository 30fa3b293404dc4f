// The files of the jet/plume model in the output folder: per source the element traces
// (JPGEO, JPVEL, JPCON, JPTOX, JPTPF + NN + ".OUT"), the near-field point list (NRFLD + NN +
// ".OUT" or ".BIN") and, in a debug run, the source log JPLOG + NN + ".OUT", the ambient
// column echo JPBUG.DIA and the momentum file JPMOMENT.OUT. The files are deleted at step 1
// and appended afterwards, so they hold every computation of the run.
#include <string>
#include <vector>

#include "common/common.hpp"
#include "jetplume/jet_work.hpp"
#include "jetplume/jetplume.hpp"
#include "state/state.hpp"

namespace kova::jet {
namespace {

// The two toxic stems must stay last: element_headers takes the first three when no toxic is
// transported and all five otherwise. Its headings follow the same order, so a stem moved here
// needs its heading moved too.
const char* const kElementFiles[] = {"JPGEO", "JPVEL", "JPCON", "JPTOX", "JPTPF"};

// For example, stem NRFLD, source 3 and ".BIN" give NRFLD03.BIN in the output folder.
std::string file(const char* stem, i32 nj, const char* ext = ".OUT") {
  return out_path(std::string(stem) + two_digits(nj) + ext);
}

// JPPARI6 selects the output of a source: 1 element traces, 2 near-field text, 3 both, 4
// near-field binary. JPOUTON alone is not enough, since it is set as soon as one source asks for
// output.
bool element_files_on(i32 nj) { return JPOUTON && (JPPARI6(nj) == 1 || JPPARI6(nj) == 3); }

// Opening and closing around each line lets several functions append to the same path in turn, as
// they do for JPLOG; the order of the calls is the order in the file.
void append_line(const std::string& path, const Fmt& f) {
  TextOut out;
  out.open_or_stop(path, FileMode::Append);
  out.write(f);
  out.close();
}

// NJ, NE and the time, then the values, all reals as exponent reals of 12 columns.
void record(const std::string& path, i32 nj, i32 ne, f64 time, const std::vector<f64>& v) {
  // The repeat count of 100 includes the time, which leaves room for 99 values.
  Fmt f("(2I6,100E12.4)");
  f << nj << ne << time;
  for (f64 x : v) f << x;
  append_line(path, f);
}

// Toxic values written as one record, or two (1 to 8 and the rest) for more than 8.
void split_records(const std::string& path, i32 nj, i32 ne, f64 time, const std::vector<f64>& v) {
  // With 10 toxics this gives a record of 8 values and one of 2. Both repeat source, element and
  // time, so a reader can join them again.
  if (v.size() <= 8) {
    record(path, nj, ne, time, v);
    return;
  }
  record(path, nj, ne, time, std::vector<f64>(v.begin(), v.begin() + 8));
  record(path, nj, ne, time, std::vector<f64>(v.begin() + 8, v.end()));
}

// No source, element or time is written here: a line is identified only by its place below the
// header of the near-field block.
void values_line(TextOut& out, const std::vector<f64>& v) {
  Fmt f("(100E12.4)");
  for (f64 x : v) f << x;
  out.write(f);
}

void values_split(TextOut& out, const std::vector<f64>& v) {
  if (v.size() <= 8) {
    values_line(out, v);
    return;
  }
  values_line(out, std::vector<f64>(v.begin(), v.begin() + 8));
  values_line(out, std::vector<f64>(v.begin() + 8, v.end()));
}

void layer_flows(Fmt& f, i32 nj) {
  for (i32 k = 1; k <= KC; ++k) f << JP_LAYER_FLOW(k, nj);
}

}  // namespace

// 3 becomes "03" and 12 stays "12"; a number of three digits is kept whole. report_end builds the
// JPLOG name with this function too, so both must keep the same form.
std::string two_digits(i32 nj) {
  const std::string s = std::to_string(nj);
  return s.size() < 2 ? "0" + s : s;
}

// Must run after start has set JPOUTON and before the first source is computed, because the later
// writers append. Both forms of NRFLD are removed whatever JPPARI6 says now, so none is left from
// a run with another setting.
void delete_files_at_step_one() {
  for (i32 nj = 1; nj <= NQJPIJ; ++nj) {
    if (IDEBUG) remove_if_exists(file("JPLOG", nj));
    if (!JPOUTON) continue;
    for (const char* stem : kElementFiles) remove_if_exists(file(stem, nj));
    remove_if_exists(file("NRFLD", nj));
    remove_if_exists(file("NRFLD", nj, ".BIN"));
  }
}

void begin_source_log(i32 nj, f64 time) {
  Fmt f("(' BEGIN JET/PLUME NJP,TIME = ',I6,F12.5)");
  f << nj << time;
  append_line(file("JPLOG", nj), f);
}

void bug_line(i32 k, i32 l) {
  Fmt f("(5I6,3E14.5)");
  f << k << k << l << LJPLUS(l) << LJMINUS(l) << SALAJP(k, 1) << TEMAJP(k, 1) << TOXAJP(k, 1, 1);
  append_line(out_path("JPBUG.DIA"), f);
}

// Called once for each integrated chain, so a trace file repeats its heading before every
// computation.
void element_headers(i32 nj) {
  if (!element_files_on(nj)) return;
  const char* heads[] = {
      "    NJ    NE     TIME         XJ          YJ     "
      "     ZJ         SIG         RAD     "
      "    LEN",
      "    NJ    NE     TIME         QJ          UJ     "
      "     VJ          WJ         RDQ     "
      "    RMA         DRM         DRHO",
      "    NJ    NE     TIME        SAL         TEM     "
      " SED(1,NSD)  SND(1,NSN)",
      "    NJ    NE     TIME     TOX(1,NTX)", "    NJ    NE     TIME    TOXPF(1,NTX)"};
  const int n = ISTRAN(GRP_TOX) > 0 ? 5 : 3;
  for (int i = 0; i < n; ++i) {
    TextOut out;
    out.open_or_stop(file(kElementFiles[i], nj), FileMode::Append);
    out.line(heads[i]);
    out.close();
  }
}

void element_record(i32 nj, i32 ne, f64 time, const Element& el, f64 flux, f64 dm, f64 rhoa) {
  if (!element_files_on(nj)) return;
  record(file("JPGEO", nj), nj, ne, time, {el.XJ, el.YJ, el.ZJ, el.SIG, el.RAD, el.LEN, flux});
  // The last value is the relative density deficit, positive for a buoyant element: 1000 in
  // ambient water of 1025 gives 25 / 1025 = 0.0244.
  record(file("JPVEL", nj), nj, ne, time,
         {el.VJMAG, el.UJ, el.VJ, el.WJ, el.UAPAR, el.RMA, dm, (rhoa - el.RHOJ) / rhoa});
  std::vector<f64> con{el.SALJ, el.TEMJ, el.DYEJ};
  if (ISTRAN(GRP_SED) == 1) con.insert(con.end(), el.SEDJ.begin(), el.SEDJ.end());
  if (ISTRAN(GRP_SND) == 1) con.insert(con.end(), el.SNDJ.begin(), el.SNDJ.end());
  record(file("JPCON", nj), nj, ne, time, con);
  if (ISTRAN(GRP_TOX) > 0) {
    split_records(file("JPTOX", nj), nj, ne, time, el.TOXJ);
    split_records(file("JPTPF", nj), nj, ne, time, el.TOXPFTJ);
  }
}

// The list belongs to one source at a time: JPKOVA sets the count back to 0 before each source, so
// near_field_files has to write the points before the next source begins.
void store_point(i32, f64 time, const Element& el, f64 dm, f64 rhoa) {
  Work& w = work();
  // The list holds every point of the longest chain so far; it grows only when a chain
  // stores more points than any before it.
  if (static_cast<std::size_t>(w.nrf_count) >= w.nrf.size()) w.nrf.emplace_back();
  // The reference is taken only after the list has grown, because emplace_back may move the points
  // and invalidate earlier references.
  NearFieldPoint& p = w.nrf[static_cast<std::size_t>(w.nrf_count)];
  ++w.nrf_count;
  p.time = time;
  p.XJ = el.XJ, p.YJ = el.YJ, p.ZJ = el.ZJ, p.SIG = el.SIG, p.RAD = el.RAD;
  p.speed = el.VJMAG, p.LEN = el.LEN, p.UJ = el.UJ, p.VJ = el.VJ, p.WJ = el.WJ;
  p.UAPAR = el.UAPAR, p.RMA = el.RMA, p.DM = dm, p.DRHO = (rhoa - el.RHOJ) / rhoa;
  p.SAL = el.SALJ, p.TEM = el.TEMJ, p.DYE = el.DYEJ;
  // Assigning whole vectors replaces every class value that an earlier chain left in this reused
  // point.
  p.SED = el.SEDJ;
  p.SND = el.SNDJ;
  p.TOX = el.TOXJ;
  p.TOXPFT = el.TOXPFTJ;
}

void iteration_line(i32 nj) {
  const Work& w = work();
  Fmt f("(' NJ,NE,NI,IT,DMSN,DMSO,DMFN,DMFO = ',4I6,4E13.4)");
  f << nj << w.ne << w.ni << w.it << w.sn << w.so << w.fn << w.fo;
  append_line(file("JPLOG", nj), f);
}

// IDEBUG is not tested here; the callers do that before they ask for the JPLOG line.
void jpent_line(std::string_view lead, i32 nj, f64 time, bool to_log, bool to_jplog) {
  Fmt f("(A,I5,F12.6,100E12.4)");
  f << lead << nj << time;
  layer_flows(f, nj);
  if (to_log) kovalog().write(f);
  if (to_jplog) append_line(file("JPLOG", nj), f);
}

void near_field_files(i32 nj, f64 time) {
  if (!JPOUTON) return;
  const Work& w = work();
  const i32 n = w.nrf_count;
  // Only the first n points belong to this source. If an earlier chain stored 40 points and this
  // one 25, the last 15 are old and must not be written.
  const auto pts = [&](auto&& each) {
    for (i32 i = 0; i < n; ++i) each(w.nrf[static_cast<std::size_t>(i)]);
  };
  if (JPPARI6(nj) == 2 || JPPARI6(nj) == 3) {
    TextOut out;
    out.open_or_stop(file("NRFLD", nj), FileMode::Append);
    Fmt head("(2I6,E12.4)");
    head << nj << n << time;
    out.write(head);
    pts([&](const NearFieldPoint& p) {
      // QVJTOT is the final flux of the finished chain, so it repeats unchanged at every point of
      // the block.
      values_line(out, {p.XJ, p.YJ, p.ZJ, p.SIG, p.RAD, p.UJ, p.VJ, p.WJ, f64{QVJTOT}});
      std::vector<f64> con{p.SAL, p.TEM, p.DYE};
      if (ISTRAN(GRP_SED) > 0) con.insert(con.end(), p.SED.begin(), p.SED.end());
      if (ISTRAN(GRP_SND) > 0) con.insert(con.end(), p.SND.begin(), p.SND.end());
      values_line(out, con);
      if (ISTRAN(GRP_TOX) > 0) {
        values_split(out, p.TOX);
        values_split(out, p.TOXPFT);
      }
    });
    out.close();
  }
  if (JPPARI6(nj) == 4) {
    RecordOut out;
    out.open_or_stop(file("NRFLD", nj, ".BIN"), FileMode::Append);
    ByteBuffer b;
    b.put(nj);
    b.put(n);
    b.put(static_cast<f32>(time));
    out.record(b);
    // The binary file is ordered by variable, not by point: each call writes one record with that
    // variable at all points. For classes, the values of one point stay together, so 3 points with
    // 2 classes give 6 values, both classes of the first point leading. The buffer is cleared
    // first because it still holds the previous record.
    const auto field = [&](auto&& get) {
      b.clear();
      pts([&](const NearFieldPoint& p) { get(p); });
      out.record(b);
    };
    const auto one = [&](f64 v) { b.put(static_cast<f32>(v)); };
    const auto all = [&](const std::vector<f64>& v) {
      for (f64 x : v) one(x);
    };
    field([&](const NearFieldPoint& p) { one(p.XJ); });
    field([&](const NearFieldPoint& p) { one(p.YJ); });
    field([&](const NearFieldPoint& p) { one(p.ZJ); });
    field([&](const NearFieldPoint& p) { one(p.SIG); });
    field([&](const NearFieldPoint& p) { one(p.RAD); });
    field([&](const NearFieldPoint& p) { one(p.UJ); });
    field([&](const NearFieldPoint& p) { one(p.VJ); });
    field([&](const NearFieldPoint& p) { one(p.WJ); });
    // Unlike the text form, which always has salinity, temperature and dye, the records from here
    // on exist only for active groups. Nothing in the file marks them, so a reader must know the
    // switches.
    if (ISTRAN(GRP_SAL) > 0) field([&](const NearFieldPoint& p) { one(p.SAL); });
    if (ISTRAN(GRP_TEM) > 0) field([&](const NearFieldPoint& p) { one(p.TEM); });
    if (ISTRAN(GRP_DYE) > 0) field([&](const NearFieldPoint& p) { one(p.DYE); });
    if (ISTRAN(GRP_SED) > 0) field([&](const NearFieldPoint& p) { all(p.SED); });
    if (ISTRAN(GRP_SND) > 0) field([&](const NearFieldPoint& p) { all(p.SND); });
    if (ISTRAN(GRP_TOX) > 0) {
      field([&](const NearFieldPoint& p) { all(p.TOX); });
      field([&](const NearFieldPoint& p) { all(p.TOXPFT); });
    }
    out.close();
  }
}

// jpent_line is called once per destination so that the layer flows come just before the closing
// line in both the run log and JPLOG.
void end_lines(i32 nj, f64 time) {
  Fmt f("(' END JET/PLUME NJP,TIME,KFLAG,KEFFJP,KQJP,QVJET,QVJTOT',' = ',I6,F13.5,3I4,2E12.4)");
  f << nj << time << KFLAG << JETL(nj) << JETA4(nj) << QVJET << QVJTOT;
  jpent_line(" JPENT ", nj, time, true, false);
  kovalog().write(f);
  jpent_line(" JPENT ", nj, time, false, true);
  append_line(file("JPLOG", nj), f);
}

void moment_block(i32 nj, bool computed) {
  Work& w = work();
  // A source that was not computed goes only to a file a computed source of this call
  // opened before it.
  if (!computed && !w.moment_open) return;
  TextOut out;
  const FileMode mode = (computed && N == 1) ? FileMode::Create : FileMode::Append;
  out.open_or_stop(out_path("JPMOMENT.OUT"), mode);
  w.moment_open = true;
  out.line("");
  Fmt head("('NJP,N = ',I5,I10)");
  head << nj << N;
  out.write(head);
  out.line("");
  const f64 q = QVJET;
  Fmt port("(I5,8E14.5)");
  // Row 0 is the port: discharge times port velocity, the discharge itself, and zeros because
  // nothing is entrained yet.
  port << 0 << q * w.u0 << q * w.v0 << q * w.w0 << q << 0.0 << 0.0 << 0.0 << 0.0;
  out.write(port);
  // The flux accumulates upward from the port discharge: 0.5 with layer flows of 0.1 and 0.2
  // prints 0.6 and 0.8. Rows stop at the release layer JETL.
  f64 running = q;
  for (i32 k = 1; k <= JETL(nj); ++k) {
    const f64 e = JP_LAYER_FLOW(k, nj);
    running += e;
    Fmt f("(I5,8E14.5)");
    f << k << JPMOMU(k, nj) << JPMOMV(k, nj) << JPMOMW(k, nj) << running << UAMB * e << VAMB * e
      << WAMB * e << e;
    out.write(f);
  }
  out.close();
}

}  // namespace kova::jet
