// Rating tables of the hydraulic structures (QCTL.INP): flow per layer [m3/s] against one
// head value (kinds 0, 1) or against an upstream and a downstream value (kinds 2, 3), with
// one flow per layer or one total spread by layer fractions, stored as (Q + A) x F; the heads
// of a table ascend. Under IDEBUG the stored tables are echoed to #output/qctlck.inp.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "input/card.hpp"
#include "input/side_fields.hpp"
#include "state/state.hpp"

namespace kova {

namespace {

// The table's records after its header: kinds 1 and 3 give one total flow and a record of
// layer fractions, kinds 2 and 3 N x N records of two arguments.
bool one_total(i32 kind) { return kind == 1 || kind == 3; }
bool two_valued(i32 kind) { return kind == 2 || kind == 3; }

std::string table_text(i32 nt, std::string_view what) {
  return "TABLE " + std::to_string(nt) + " " + std::string(what);
}

void echo_table(TextOut& ck, i32 nt, i32 kind, i32 n, f32 fq, f32 aq) {
  ck.write(Fmt("(/,'CONTROL TABLE NS =',I5,/)") << nt);
  ck.write(Fmt("(2I5,7E10.4)") << kind << n << QCTLSERD(nt) << QCTLSERC(nt) << QCTLSERF(nt)
                               << QCTLSERE(nt) << fq << aq << STRTABREAL(nt));
  if (kind == 0 || kind == 1) {
    for (i32 m = 1; m <= n; ++m) {
      // Flows beyond the first line go on under the first flow, ten to a line.
      Fmt line("(I5,11E10.4,:/(15X,10E10.4))");
      line << m << QCTLSERA(m, nt);
      for (i32 k = 1; k <= KC; ++k) line << QCTLTAB(m, 1, k, nt);
      ck.write(line);
    }
  } else if (two_valued(kind)) {
    for (i32 md = 1; md <= n; ++md) {
      for (i32 mu = 1; mu <= n; ++mu) {
        Fmt line("(2I5,11E10.4,:/(30X,9E10.4))");
        line << mu << md << QCTLSERA(mu, nt) << QCTLSERB(md, nt);
        for (i32 k = 1; k <= KC; ++k) line << QCTLTAB(mu, md, k, nt);
        ck.write(line);
      }
    }
  }
}

// The line that gave each head of a table its value, for the messages.
using HeadLines = std::vector<std::string>;

// The heads of a table are looked up interval by interval from the first: they must not fall.
void check_heads(SideFile& f, i32 nt, i32 kind, i32 n, const HeadLines& up, const HeadLines& down) {
  const auto falls = [&](const FArray<f32, 2>& axis, const char* what, const HeadLines& lines) {
    for (i32 m = 2; m <= n; ++m)
      if (axis(m, nt) < axis(m - 1, nt))
        fatal_stop(f.name() + ": TABLE " + std::to_string(nt) + ": THE " + what + " OF POINT " +
                   std::to_string(m) + " =" + list_text(axis(m, nt)) + " IS BELOW THAT OF POINT " +
                   std::to_string(m - 1) + " =" + list_text(axis(m - 1, nt)) +
                   ": THE HEADS OF A RATING TABLE ASCEND, AS IT IS LOOKED UP FROM ITS FIRST\n" +
                   lines[static_cast<std::size_t>(m)]);
  };
  if (two_valued(kind)) {
    falls(QCTLSERA, "UPSTREAM ELEVATION", up);
    falls(QCTLSERB, "DOWNSTREAM ELEVATION", down);
  } else {
    falls(QCTLSERA, "HEAD", up);
  }
}

}  // namespace

void read_qctl() {
  if (NSTRUCT <= 0) return;
  SideFile f("QCTL.INP");
  // The check copy starts empty on every run, in the output folder.
  std::optional<TextOut> ck;
  if (IDEBUG) {
    ck.emplace();
    ck->open_or_stop(out_path("qctlck.inp"), FileMode::Create);
  }
  f.skip(14);
  if (NCTLTAB > 0) f.check_count("TABLE COUNT", NCTLTAB, "NCTLTABDIM", NCTLTABDIM);
  for (i32 nt = 1; nt <= NCTLTAB; ++nt) {
    i32 kind = 0;
    f32 fq = 0, aq = 0;
    f.read_expecting(table_text(nt, "HEADER: 2 INTEGERS, 7 REALS"), kind, STRTABINT(nt),
                     QCTLSERD(nt), QCTLSERC(nt), QCTLSERF(nt), QCTLSERE(nt), fq, aq,
                     STRTABREAL(nt));
    const i32 n = STRTABINT(nt);
    // Kinds outside 0 to 3, which the pre-scan refuses, would have no records.
    if (kind >= 0 && kind <= 3) {
      f.check_count(table_text(nt, "POINT COUNT"), n, "NSTRUCTPTS", NSTRUCTPTS);
      if (two_valued(kind))
        f.check_count(table_text(nt, "POINT COUNT"), n, "NSTRUCTPTS2", NSTRUCTPTS2);
      if (one_total(kind)) {
        ListRead r = f.in().read();
        r.items(CSERLAYWT.ptr(1), KC);
        f.check(r, table_text(nt, "LAYER FRACTIONS: " + reals_text(KC)));
      }
      const i32 nd = two_valued(kind) ? n : std::min(n, 1);
      const std::int64_t nrec = std::int64_t{nd} * std::max(n, 0);
      const std::int64_t values = (two_valued(kind) ? 2 : 1) + (one_total(kind) ? 1 : KC);
      HeadLines up(static_cast<std::size_t>(std::max(n, 0)) + 1);
      HeadLines down(up.size());
      for (i32 md = 1; md <= nd; ++md) {
        for (i32 mu = 1; mu <= n; ++mu) {
          const std::int64_t rec = std::int64_t{md - 1} * n + mu;
          ListRead r = f.in().read();
          r >> QCTLSERA(mu, nt);
          if (two_valued(kind)) r >> QCTLSERB(md, nt);
          f32 q = 0;
          if (one_total(kind)) {
            r >> q;
          } else {
            for (i32 k = 1; k <= KC; ++k) r >> QCTLTAB(mu, md, k, nt);
          }
          f.check(r, table_text(nt, "RECORD " + std::to_string(rec) + " OF " +
                                        std::to_string(nrec) + ": " + reals_text(values)));
          up[static_cast<std::size_t>(mu)] = down[static_cast<std::size_t>(md)] = f.in().detail();
          for (i32 k = 1; k <= KC; ++k) {
            QCTLTAB(mu, md, k, nt) =
                one_total(kind) ? (q + aq) * fq * CSERLAYWT(k) : (QCTLTAB(mu, md, k, nt) + aq) * fq;
          }
        }
      }
      check_heads(f, nt, kind, n, up, down);
    }
    if (ck) echo_table(*ck, nt, kind, n, fq, aq);
  }
  if (NCTLTAB > 0)
    f.note_more("THE LAST RECORD OF THE " + std::to_string(NCTLTAB) +
                (NCTLTAB == 1 ? " TABLE" : " TABLES") + " THAT THE CONTROL FILE COUNTS");
  f.close();
}

}  // namespace kova
