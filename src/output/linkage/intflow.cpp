// The internal flows of the CE-QUAL-ICM and RCA linkage files and the six shared file
// operations: flow map, inflow locations, reset of the per-period files, period-mean inflows
// and internal flows [m3/s], and the cell hydrology terms [m3/s]. Run serially on the main
// thread by the linkage writers at their first call and at every averaging-period end.
#include "output/linkage/intflow.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.hpp"
#include "state/state.hpp"

namespace kova::linkage {
namespace {

// The time line that opens a period in the text twins of the CE-QUAL-ICM writer.
constexpr const char* kEndTime = "(/,' TIME IN DAYS AT END OF AVERAGING PERIOD = ',F12.6,/)";
constexpr const char* kMiddleTime = "(' TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD = ',F12.6,/)";

// A row of more than six layers goes on over lines of value fields only, under the first
// value column, rather than restarting the integer descriptor with a real.
constexpr const char* kIntflwRow = "(I5,2X,6E15.6,:,/,(7X,6E15.6))";

// The bytes of one record, kept so that the period ends allocate nothing once the first
// period has sized it.
state::RunWork<ByteBuffer> record_buf{"INTFLOW"};

// Cells 2..LA of a per-cell field as one record.
void cell_record(RecordOut& out, const FArray<f32, 1>& a) {
  ByteBuffer& b = *record_buf;
  b.clear();
  for (i32 l = 2; l <= LA; ++l) b.put(a(l));
  out.record(b);
}

}  // namespace

std::vector<InternalFlow> internal_flow_list(i32 idump, i32 jdump) {
  std::vector<InternalFlow> list;
  for (i32 n = 1; n <= NQSIJ; ++n) list.push_back({1, n, idump, jdump, QSIJ_I(n), QSI(n)});
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    if (STRUCT_ID(n) > 0)
      list.push_back({2, n, STRUCT_IU(n), STRV1(n), STRUCT_ID(n), STRV3(n)});
    else
      list.push_back({2, n, STRUCT_IU(n), STRV1(n), idump, jdump});
  }
  for (i32 n = 1; n <= NWRCELL; ++n) list.push_back({3, n, WR_IU(n), WRIUP(n), WR_ID(n), WRIDN(n)});
  for (i32 n = 1; n <= NCHANCON; ++n)
    if (CHAN_V2(n) > 1) list.push_back({4, n, CHAN_V2(n), CHANJ2(n), CHAN_V3(n), CHANJ1(n)});
  for (i32 n = 1; n <= NCHANCON; ++n)
    if (CHAN_V1(n) > 1) list.push_back({5, n, CHAN_V1(n), CHANJ3(n), CHAN_V3(n), CHANJ1(n)});
  return list;
}

void write_flow_map(i32 idump, i32 jdump) {
  const std::vector<InternalFlow> list = internal_flow_list(idump, jdump);
  TextOut out;
  out.open_or_stop(out_path("flwmap.inp"), FileMode::Create, Columns::Exact);
  NINTFL = 0;
  for (const InternalFlow& f : list) {
    out.write(Fmt("(4I10)") << f.i1 << f.j1 << f.i2 << f.j2);
    ++NINTFL;
  }
  out.close();
}

void write_inflow_locations(std::string_view name) {
  TextOut out;
  out.open_or_stop(out_path(name), FileMode::Create, Columns::Exact);
  out.write(Fmt("(' LOCATION OF INFLOWS ',/)"));
  out.write(Fmt("(' INFLOW #   ROW INDEX   COLUMN INDEX ',/)"));
  for (i32 n = 1; n <= NQSIJ; ++n)
    out.write(Fmt("(2X,I5,7X,I5,7X,I5)") << n << QSIJ_I(n) << QSI(n));
  out.close();
}

void reset_file(std::string_view name) {
  // A file that stays would carry an earlier run's periods in front of this run's.
  const std::string path = out_path(name);
  errno = 0;
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    fatal_stop("CANNOT DELETE OUTPUT FILE: " + path + " (" + std::strerror(errno) + ")");
}

void reset_period_files(i32 hydrology_switch, bool ascii) {
  if (hydrology_switch <= 0) return;
  reset_file("INFLOW.DAT");
  reset_file("intflw.inp");
  if (ascii) reset_file("INTFLW.ASC");
  if (hydrology_switch != 1) return;
  reset_file("hydrlgy.inp");
  if (ascii) reset_file("HYDRLGY.ASC");
}

void append_inflows(f32 time_days) {
  for (i32 n = 1; n <= NQSIJDIM; ++n) QINFLOW(n) = 0.0f;
  for (i32 n = 1; n <= NQSIJ; ++n) {
    const i32 ns = QSV4(n);
    for (i32 k = 1; k <= KC; ++k) {
      QINFLOW(n) = QINFLOW(n) + std::max(QSIJBAL(k, n), 0.0f);
      if (ns >= 1) QINFLOW(n) = QINFLOW(n) + QSERLPFA(k, ns);
    }
  }
  Fmt f("(F12.6,13F12.4)");
  f << time_days;
  for (i32 n = 1; n <= NQSIJ; ++n) f << QINFLOW(n);
  TextOut out;
  out.open_or_stop(out_path("INFLOW.DAT"), FileMode::Append, Columns::Exact);
  out.write(f);
  out.close();
}

void append_internal_flows(f32 time_days, bool ascii, TimeLine line) {
  for (i32 k = 1; k <= KCDIM; ++k)
    for (i32 nq = 1; nq <= NQCELLDIM; ++nq) QINTFL(nq, k) = 0.0f;

  i32 nq = 0;
  for (i32 n = 1; n <= NQSIJ; ++n) {
    ++nq;
    const i32 ns = QSV4(n);
    for (i32 k = 1; k <= KC; ++k) {
      QINTFL(nq, k) = std::min(QSIJBAL(k, n), 0.0f);
      if (ns >= 1) QINTFL(nq, k) = QINTFL(nq, k) + QSERLPFB(k, ns);
    }
  }
  for (i32 n = 1; n <= NSTRUCT; ++n) {
    ++nq;
    for (i32 k = 1; k <= KC; ++k) QINTFL(nq, k) = QCTLLPF(k, n);
  }
  // A pair moves its flow in its withdrawal layer only; one whose layer lies outside the
  // water column keeps its row, with zeros.
  for (i32 n = 1; n <= NWRCELL; ++n) {
    ++nq;
    const i32 ku = WRJUP(n);
    if (ku >= 1 && ku <= KC) QINTFL(nq, ku) = WRFLOWLPF(WRSERID(n)) + WRCARD(n);
  }
  for (i32 n = 1; n <= NCHANCON; ++n)
    if (CHAN_V2(n) > 1) {
      ++nq;
      for (i32 k = 1; k <= KC; ++k) QINTFL(nq, k) = CHANLPFB(n) * LAYERFRAC(k);
    }
  for (i32 n = 1; n <= NCHANCON; ++n)
    if (CHAN_V1(n) > 1) {
      ++nq;
      for (i32 k = 1; k <= KC; ++k) QINTFL(nq, k) = CHANLPFA(n) * LAYERFRAC(k);
    }
  NINTFL = nq;

  RecordOut bin;
  bin.open_or_stop(out_path("intflw.inp"), FileMode::Append);
  ByteBuffer& b = *record_buf;
  b.clear();
  for (i32 k = 1; k <= KCDIM; ++k)
    for (i32 r = 1; r <= NQCELLDIM; ++r) b.put(QINTFL(r, k));
  bin.record(b);
  bin.close();

  if (!ascii) return;
  TextOut out;
  out.open_or_stop(out_path("INTFLW.ASC"), FileMode::Append, Columns::Exact);
  out.write(Fmt(line == TimeLine::PeriodEnd ? kEndTime : kMiddleTime) << time_days);
  out.write(Fmt("(' NQINTFL,QINTFL ',/)"));
  for (i32 r = 1; r <= NINTFL; ++r) {
    Fmt f(kIntflwRow);
    f << r;
    for (i32 k = 1; k <= KC; ++k) f << QINTFL(r, k);
    out.write(f);
  }
  out.close();
}

void append_hydrology(f32 time_days, bool ascii) {
  RecordOut bin;
  bin.open_or_stop(out_path("hydrlgy.inp"), FileMode::Append);
  ByteBuffer& t = *record_buf;
  t.clear();
  t.put(time_days);
  bin.record(t);
  cell_record(bin, RAINLPF);
  cell_record(bin, EVPSLPF);
  cell_record(bin, RINFLPF);
  bin.close();

  if (!ascii) return;
  TextOut out;
  out.open_or_stop(out_path("HYDRLGY.ASC"), FileMode::Append, Columns::Exact);
  out.write(Fmt(kEndTime) << time_days);
  out.write(
      Fmt("(' L,I(ROW),J(ROW),RAINLPF(I,J),EVPSLPF(I,J),EVPGLPF(I,J),      "
          "RINFLPF(I,J),GWLPF(I,J) ',/)"));
  for (i32 l = 2; l <= LA; ++l)
    out.write(Fmt("(3I5,6E14.6)") << l << IL(l) << JL(l) << RAINLPF(l) << EVPSLPF(l) << EVPGLPF(l)
                                  << RINFLPF(l) << GWLPF(l));
  out.close();
}

}  // namespace kova::linkage
