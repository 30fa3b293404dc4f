// TMSR: time series at up to 99 chosen cells. At every call of its schedule it appends one
// fixed-width text record per open location and switched-on family: water level and depth,
// velocities and bottom stress, transports, layer velocities, sources and sinks, eddy mixing,
// every transported constituent, sand classes, bed load, the bed top, three water-quality
// constituents and the toxic phases. Runs serially in the output stage of the time loops.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.hpp"
#include "common/run.hpp"
#include "output/output.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// The families, in the order in which a location's records are written.
enum Fam : int {
  kSALTS,
  kTEMTS,
  kDYETS,
  kSFLTS,
  kSEDTS,
  kSND,
  kSBL,
  kBEDTS,
  kDOXTS,
  kTOCTS,
  kNHXTS,
  kTOX,
  kTXWT,
  kTXWF,
  kTXWC,
  kTXWP,
  kTXBT,
  kTXBF,
  kTXBC,
  kTXBP,
  kAVVTS,
  kAVBTS,
  kSELTS,
  kUVETS,
  kUVTTS,
  kU3DTS,
  kV3DTS,
  kQQETS,
  kQ3DTS,
  kFamilies
};

struct Family {
  std::string_view code;
  std::string_view title;  // header line 1
  bool per_class;          // one file per sand class or toxic, in the project folder
};

// Several families share a title: the larvae carry the dye title, and cohesive sediment, the
// sand classes and the three water-quality constituents the sediment title.
constexpr std::string_view kDyeTitle = " DYE CONC (KG/M**3) TIME SERIES, K=1,KC";
constexpr std::string_view kSedTitle = " SED CONC (MG/LITER) TIME SERIES, K=1,KC";

constexpr std::array<Family, kFamilies> kFamily = {{
    {"SALTS", " SALINITY (PSU) TIME SERIES, K=1,KC", false},
    {"TEMTS", " TEMPERATURE (DEG C) TIME SERIES, K=1,KC", false},
    {"DYETS", kDyeTitle, false},
    {"SFLTS", kDyeTitle, false},
    {"SEDTS", kSedTitle, false},
    {"SND", kSedTitle, true},
    {"SBL", " SED BED LOAD QSX QSY (GM/S) CQSX CQSY (MG/L) ", true},
    {"BEDTS", " BED TOP  KBT HBED(KBT) HBED(KBT-1) VOIDR FRAC SED/SND", false},
    {"DOXTS", kSedTitle, false},
    {"TOCTS", kSedTitle, false},
    {"NHXTS", kSedTitle, false},
    {"TOX", " TOXIC CONC (M/TOT VOL - UG/LITER) 1-4 BED,5-8 WC", true},
    {"TXWT", " TOTAL TOXIC CONC WATER COL (M/TOT VOL), UG/LITER", true},
    {"TXWF", " FREE DIS TOXIC CONC WATER COL (M/TOT VOL), UG/LITER", true},
    {"TXWC", " DOC COMP TOXIC CONC WATER COL (M/TOT VOL), UG/LITER", true},
    {"TXWP", " TOT PART TOXIC CONC WATER COL (M/M), UG/GM", true},
    {"TXBT", " TOTAL TOXIC CONC SED BED (M/TOT VOL), UG/LITER", true},
    {"TXBF", " FREE DIS TOXIC CONC SED BED (M/PORE VOL), UG/LITER", true},
    {"TXBC", " DOC COMP TOXIC CONC SED BED (M/PORE VOL), UG/LITER", true},
    {"TXBP", " TOT PART TOXIC CONC SED BED (M/M), UG/GM", true},
    {"AVVTS", " VISCOSITY (CM**2/S) TIME SERIES, K=1,KS", false},
    {"AVBTS", " DIFFUSIVITY (CM**2/S) TIME SERIES, K=1,KS", false},
    {"SELTS", " SURFACE ELEVATION & DEPTH (METERS) TIME SERIES", false},
    {"UVETS", " EXT MODE E,N VEL (CM/S) TBX TBY TB TBCG TBNG (CM/S)**2", false},
    {"UVTTS", " EXT MODE U,V TRANSPORT (M**3/S) TIME SERIES", false},
    {"U3DTS", " INT MODE EAST VEL (CM/S) TIME SERIES, K=1,KC", false},
    {"V3DTS", " INT MODE NORTH VEL (CM/S) TIME SERIES, K=1,KC", false},
    {"QQETS", " EXT MODE VOLUME S/S (M**3/S) TIME SERIES", false},
    {"Q3DTS", " INT MODE VOL S/S (M**3/S) TIME SERIES, K=1,KC", false},
}};

// Time, then the values twelve to a line; every further line opens with one value in E12.5.
constexpr std::string_view kRecord = "(E12.5,12F12.4)";
// The bed top: time, the top layer's number, fourteen reals. Further lines keep the integer
// column blank, so a real never meets the integer field.
constexpr std::string_view kBedRecord = "(E12.5,I5,14F12.4,:,/,(E12.5,5X,14F12.4))";
constexpr std::string_view kHeader =
    "(A80,/,'  AT LOCATION  ',A20,/,'  CELL I,J = ',2I5,/,"
    "'  TIME IN FIRST COLUMN HAS UNITS OF ',A10)";

// What the writer keeps through a run: made at the first call, used by every later one.
struct Writer {
  std::vector<std::string> paths;  // every file, location by location, in record order
  std::vector<std::size_t> first;  // index in paths of the first file of location m
  // Bed-load ratios (flux over face flow, g/m3) per location and sand class, kept where the
  // flow is 0. They are the writer's own, so the bed-load step's values stay in the state.
  std::vector<f32> ratio_a, ratio_b;
  std::vector<f32> chansumu, chansumv;  // net subgrid-channel exchange per cell [m3/s]
  // Per-layer and per-bed-layer work values of one toxic at one location, from index 1.
  std::vector<f32> wtot, wfree, wdoc, wpart;
  std::vector<f32> btot, btox, bfree, bdoc, bpart, bpor;
};
state::RunWork<Writer> kept{"TMSR"};

// The location being written at this call.
struct Site {
  i32 m;          // location number
  i32 l;          // its cell
  f32 time;       // the record time
  bool sbl_done;  // its bed-load ratios were formed at this call
};

std::string two_digits(i32 n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

std::string real_text(f32 v) {
  std::string s = (ListOut() << v).str();
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Calls f(family, class) for every file of location m that is on, in record order. A family
// group is on only when its switch equals 1.
template <class F>
void each_file(i32 m, F&& f) {
  if (TSLOCSW2(m) == 1) {
    if (ISTRAN(GRP_SAL) >= 1) f(kSALTS, 0);
    if (ISTRAN(GRP_TEM) >= 1) f(kTEMTS, 0);
    if (ISTRAN(GRP_DYE) >= 1) f(kDYETS, 0);
    if (ISTRAN(GRP_SFL) >= 1) f(kSFLTS, 0);
    if (ISTRAN(GRP_SED) >= 1) f(kSEDTS, 0);
    if (ISTRAN(GRP_SND) >= 1) {
      for (i32 nx = 1; nx <= NSND; ++nx) f(kSND, nx);
      for (i32 nx = 1; nx <= NSND; ++nx) f(kSBL, nx);
    }
    if (ISTRAN(GRP_SED) >= 1 || ISTRAN(GRP_SND) >= 1) f(kBEDTS, 0);
    if (ISTRAN(GRP_WQ) >= 1) {
      f(kDOXTS, 0);
      f(kTOCTS, 0);
      f(kNHXTS, 0);
    }
    if (ISTRAN(GRP_TOX) >= 1)
      for (i32 nt = 1; nt <= NTOX; ++nt)
        for (int fam = kTOX; fam <= kTXBP; ++fam) f(static_cast<Fam>(fam), nt);
  }
  if (TSLOCSW3(m) == 1) {
    f(kAVVTS, 0);
    f(kAVBTS, 0);
  }
  if (TSLOCSW1(m) == 1) f(kSELTS, 0);
  if (TSLOCSW4(m) == 1) f(kUVETS, 0);
  if (TSLOCSW5(m) == 1) f(kUVTTS, 0);
  if (TSLOCSW6(m) == 1) {
    f(kU3DTS, 0);
    f(kV3DTS, 0);
  }
  if (TSLOCSW7(m) == 1) f(kQQETS, 0);
  if (TSLOCSW8(m) == 1) f(kQ3DTS, 0);
}

std::string file_name(Fam fam, i32 cls, i32 m) {
  const Family& f = kFamily[fam];
  if (f.per_class) return std::string(f.code) + two_digits(cls) + "TS" + two_digits(m) + ".OUT";
  return out_path(std::string(f.code) + two_digits(m) + ".OUT");
}

std::string_view unit_text() {
  if (TSERTIMEUNIT == 1.0f) return "SECONDS";
  if (TSERTIMEUNIT == 60.0f) return "MINUTES";
  if (TSERTIMEUNIT == 3600.0f) return "HOURS";
  if (TSERTIMEUNIT == 86400.0f) return "DAYS";
  return "";
}

// The two location counts the writer cannot serve, in this order.
void check_counts() {
  if (NTSLOC > NTSLOCDIM)
    card_value_stop("C84", " NUMBER OF TIME SER LOC, MLTMSR, EXCEEDS DIM, MLTMSRM\n NTSLOC = " +
                               std::to_string(NTSLOC) +
                               ", NTSLOCDIM = " + std::to_string(NTSLOCDIM));
  if (NTSLOC > 99)
    card_value_stop(
        "C84", " NUMBER OF TIME SERIES LOCATIONS EXCEED 99\n NTSLOC = " + std::to_string(NTSLOC));
}

// Every value the writer indexes or divides by, so that no record reads outside the state.
void check_stops() {
  check_counts();
  if (TSOUTV5 < 1)
    card_value_stop("C84", "TSOUTV5 = " + std::to_string(TSOUTV5) +
                               ": THE STEPS BETWEEN TWO TIME-SERIES RECORDS MUST BE AT LEAST 1");
  if (NTSLOC >= 1 && !(TSERTIMEUNIT > 0.0f))
    card_value_stop("C84", "TSERTIMEUNIT = " + real_text(TSERTIMEUNIT) +
                               ": THE SECONDS PER TIME UNIT OF THE TIME SERIES MUST BE POSITIVE");
  for (i32 m = 1; m <= NTSLOC; ++m) {
    const i32 i = TSLOC_I(m), j = TSLOCI(m), set = TSLOCJ(m);
    const std::string row = "ROW " + std::to_string(m) + " (LOCATION " + TSLOCNAME(m).str() + "): ";
    const std::string cell = "CELL I,J = " + std::to_string(i) + ", " + std::to_string(j);
    if (i < 1 || i > IC || j < 1 || j > JC)
      card_value_stop("C87", row + cell + " LIES OUTSIDE THE GRID OF " + std::to_string(IC) +
                                 " X " + std::to_string(JC) + " POSITIONS");
    if (LIJ(i, j) < 2 || LIJ(i, j) > LA) card_value_stop("C87", row + cell + " IS NO WATER CELL");
    if (set < 1 || set > TSOUTV6)
      card_value_stop("C87", row + "WINDOW SET = " + std::to_string(set) + " LIES OUTSIDE 1.." +
                                 std::to_string(TSOUTV6) + " (TSOUTV6 OF CARD C84)");
  }
}

// The files of the run: names in record order, and in create mode each file made afresh with
// its four header lines.
void first_call() {
  check_stops();
  *kept = Writer{};
  kept->first.assign(static_cast<std::size_t>(NTSLOC) + 2, 0);
  for (i32 m = 1; m <= NTSLOC; ++m) {
    kept->first[m] = kept->paths.size();
    each_file(m, [&](Fam fam, i32 cls) { kept->paths.push_back(file_name(fam, cls, m)); });
  }
  kept->first[NTSLOC + 1] = kept->paths.size();

  const std::size_t nsnd = static_cast<std::size_t>(std::max(NSND, 0));
  kept->ratio_a.assign(static_cast<std::size_t>(NTSLOC) * nsnd, 0.0f);
  kept->ratio_b.assign(static_cast<std::size_t>(NTSLOC) * nsnd, 0.0f);
  kept->chansumu.assign(static_cast<std::size_t>(LCDIM) + 1, 0.0f);
  kept->chansumv.assign(static_cast<std::size_t>(LCDIM) + 1, 0.0f);
  const std::size_t nk = static_cast<std::size_t>(std::max(KC, 1)) + 1;
  const std::size_t nb = static_cast<std::size_t>(std::max(KB, 1)) + 1;
  for (std::vector<f32>* w : {&kept->wtot, &kept->wfree, &kept->wdoc, &kept->wpart})
    w->assign(nk, 0.0f);
  for (std::vector<f32>* w :
       {&kept->btot, &kept->btox, &kept->bfree, &kept->bdoc, &kept->bpart, &kept->bpor})
    w->assign(nb, 0.0f);

  if (TSOUTOPT != 2) {
    const std::string_view unit = unit_text();
    for (i32 m = 1; m <= NTSLOC; ++m) {
      std::size_t idx = kept->first[m];
      each_file(m, [&](Fam fam, i32) {
        const std::string& path = kept->paths[idx++];
        Fmt h(kHeader, TextAlign::Left);
        h << kFamily[fam].title << TSLOCNAME(m) << TSLOC_I(m) << TSLOCI(m) << unit;
        remove_if_exists(path);
        TextOut out;
        out.open_or_stop(path, FileMode::Create);
        out.write(h);
        out.close();
      });
    }
  }
  TMSRFIRST = 0;
}

// One record: the file is opened for appending, the record written at once, the file closed,
// so users can read the files while the run goes on.
void append(const std::string& path, const Fmt& record) {
  TextOut out;
  out.open_or_stop(path, FileMode::Append);
  out.write(record);
  out.close();
}

// Divisions that a dry cell, a cell of no area or an empty bed layer would make infinite
// give 0.
f32 ratio(f32 num, f32 den) { return den > 0.0f ? num / den : 0.0f; }

// ---- Transported constituents and the bed

void layer_record(const std::string& path, f32 time, const FArray<f32, 2>& x, i32 l) {
  Fmt r(kRecord);
  r << time;
  for (i32 k = 1; k <= KC; ++k) r << x(l, k);
  append(path, r);
}

// The bed mass at the bed top: the top layer, with the layer below it added under armouring;
// 0 when the cell has no bed layer.
template <class A>
f32 bed_top(A&& layer_value, i32 l) {
  const i32 kbt = KBT(l);
  if (kbt < 1) return 0.0f;
  f32 b = layer_value(kbt);
  if (ISNDAL == 2 && kbt >= 2) b = b + layer_value(kbt - 1);
  return b;
}

void sedts_record(const std::string& path, const Site& s) {
  const i32 l = s.l;
  Fmt r(kRecord);
  r << s.time << bed_top([l](i32 kb) { return BEDLAYTOT(l, kb); }, l);
  for (i32 k = 1; k <= KC; ++k) r << SEDCONC0(l, k);
  append(path, r);
}

void snd_record(const std::string& path, const Site& s, i32 nx) {
  const i32 l = s.l;
  Fmt r(kRecord);
  r << s.time << bed_top([l, nx](i32 kb) { return SNDB(l, kb, nx); }, l);
  for (i32 k = 1; k <= KC; ++k) r << SND(l, k, nx);
  r << SNDCELLFLX(l, nx);
  append(path, r);
}

void sbl_record(const std::string& path, Site& s, i32 nx) {
  const i32 l = s.l;
  const std::size_t at = static_cast<std::size_t>(s.m - 1) * NSND + (nx - 1);
  if (QXEXT(l) != 0.0f) kept->ratio_a[at] = QSBDLDX(l, nx) / QXEXT(l);
  if (QYEXT(l) != 0.0f) kept->ratio_b[at] = QSBDLDY(l, nx) / QYEXT(l);
  s.sbl_done = true;
  Fmt r(kRecord);
  r << s.time << QSBDLDX(l, nx) << QSBDLDY(l, nx) << kept->ratio_a[at] << kept->ratio_b[at]
    << SNDEQCONC(l, nx);
  append(path, r);
}

void bedts_record(const std::string& path, const Site& s) {
  const i32 l = s.l;
  const i32 kbt = KBT(l);
  const i32 classes = NSED + NSND;
  Fmt r(kBedRecord);
  r << s.time << kbt;
  if (kbt >= 1) {
    r << HBED(l, kbt) << HBED(l, std::max(1, kbt - 1)) << HBEDT(l) << VRDBED(l, kbt);
    for (i32 ns = 1; ns <= classes; ++ns) r << BEDVOLFRAC(l, kbt, ns);
  } else {
    r << 0.0f << 0.0f << HBEDT(l) << 0.0f;
    for (i32 ns = 1; ns <= classes; ++ns) r << 0.0f;
  }
  append(path, r);
}

void wq_record(const std::string& path, const Site& s, i32 n) {
  Fmt r(kRecord);
  r << s.time;
  for (i32 k = 1; k <= KC; ++k) r << WQCONC(s.l, k, n);
  append(path, r);
}

// The phases of toxic nt at the cell: water-column values per total volume, bed values per
// total bed volume, with the bed's porosity and sediment totals.
void fill_toxic(i32 l, i32 nt) {
  for (i32 k = 1; k <= KC; ++k) {
    kept->wtot[k] = SEDCONC0(l, k) + SNDCONC0(l, k);
    kept->wfree[k] = TOXWAUX1(l, k, nt) * TOX(l, k, nt);
    kept->wdoc[k] = TOXWAUX2(l, k, nt) * TOX(l, k, nt);
    kept->wpart[k] = TOXWFPART(l, k, nt) * TOX(l, k, nt);
  }
  const i32 ktop = std::min(KBT(l), KB);
  for (i32 kb = 1; kb <= KB; ++kb) {
    kept->btot[kb] = BEDLAYTOT(l, kb) + SNDBTOT(l, kb);
    kept->btox[kb] = kept->bfree[kb] = kept->bdoc[kb] = kept->bpart[kb] = 0.0f;
    kept->bpor[kb] = 0.0f;
  }
  for (i32 kb = 1; kb <= ktop; ++kb) {
    const f32 h = HBED(l, kb);
    kept->btox[kb] = ratio(TOXB(l, kb, nt), h);
    kept->bfree[kb] = ratio(TOXBAUX1(l, kb, nt) * TOXB(l, kb, nt), h);
    kept->bdoc[kb] = ratio(TOXBAUX2(l, kb, nt) * TOXB(l, kb, nt), h);
    kept->bpart[kb] = ratio(TOXBFPART(l, kb, nt) * TOXB(l, kb, nt), h);
    kept->bpor[kb] = ratio(1.0f, PORBED(l, kb));
  }
}

// Particulate phases per sediment mass where there is sediment, dissolved bed phases per pore
// volume.
void convert_toxic(i32 l) {
  for (i32 k = 1; k <= KC; ++k)
    if (kept->wtot[k] > 0.0f) kept->wpart[k] = 1000.0f * kept->wpart[k] / kept->wtot[k];
  const i32 ktop = std::min(KBT(l), KB);
  for (i32 kb = 1; kb <= ktop; ++kb) {
    kept->bpart[kb] = kept->bpart[kb] * HBED(l, kb);
    if (kept->btot[kb] > 0.0f) kept->bpart[kb] = 1000.0f * kept->bpart[kb] / kept->btot[kb];
  }
  for (i32 kb = 1; kb <= ktop; ++kb) {
    kept->bfree[kb] = kept->bfree[kb] * kept->bpor[kb];
    kept->bdoc[kb] = kept->bdoc[kb] * kept->bpor[kb];
  }
}

void values_record(const std::string& path, f32 time, const std::vector<f32>& v, i32 n) {
  Fmt r(kRecord);
  r << time;
  for (i32 k = 1; k <= n; ++k) r << v[k];
  append(path, r);
}

void toxic_record(Fam fam, const std::string& path, const Site& s, i32 nt) {
  const i32 l = s.l;
  switch (fam) {
    case kTOX: {
      fill_toxic(l, nt);
      const i32 kbt = std::min(KBT(l), KB);
      Fmt r(kRecord);
      r << s.time;
      if (kbt >= 1)
        r << kept->btox[kbt] << kept->bfree[kbt] << kept->bdoc[kbt] << kept->bpart[kbt];
      else
        r << 0.0f << 0.0f << 0.0f << 0.0f;
      r << TOX(l, 1, nt) << kept->wfree[1] << kept->wdoc[1] << kept->wpart[1];
      append(path, r);
      convert_toxic(l);
      break;
    }
    case kTXWT: {
      Fmt r(kRecord);
      r << s.time;
      for (i32 k = 1; k <= KC; ++k) r << TOX(l, k, nt);
      append(path, r);
      break;
    }
    case kTXWF:
      values_record(path, s.time, kept->wfree, KC);
      break;
    case kTXWC:
      values_record(path, s.time, kept->wdoc, KC);
      break;
    case kTXWP:
      values_record(path, s.time, kept->wpart, KC);
      break;
    case kTXBT:
      values_record(path, s.time, kept->btox, KB);
      break;
    case kTXBF:
      values_record(path, s.time, kept->bfree, KB);
      break;
    case kTXBC:
      values_record(path, s.time, kept->bdoc, KB);
      break;
    case kTXBP:
      values_record(path, s.time, kept->bpart, KB);
      break;
    default:
      break;
  }
}

// ---- Surface, velocities, transports, sources and mixing

// Net exchange of every cell through its subgrid-channel links of U-face and V-face type.
void channel_sums() {
  std::fill(kept->chansumu.begin(), kept->chansumu.end(), 0.0f);
  std::fill(kept->chansumv.begin(), kept->chansumv.end(), 0.0f);
  for (i32 n = 1; n <= NCHANCON; ++n) {
    const i32 type = CHANTYPE(n);
    if (type == 1 || type == 3) {
      kept->chansumu[CHANLCHAN2(n)] += CHANFLOWB(n);
      kept->chansumu[CHANLCHAN(n)] -= CHANFLOWB(n);
    }
    if (type == 2 || type == 3) {
      kept->chansumv[CHANLCHAN2(n)] += CHANFLOWA(n);
      kept->chansumv[CHANLHOST(n)] -= CHANFLOWA(n);
    }
  }
}

void mixing_record(const std::string& path, const Site& s, const FArray<f32, 2>& a) {
  Fmt r(kRecord);
  r << s.time;
  for (i32 k = 1; k <= KS; ++k) r << 10000.0f * a(s.l, k) * HP(s.l);
  append(path, r);
}

void selts_record(const std::string& path, const Site& s) {
  const i32 l = s.l;
  Fmt r(kRecord);
  r << s.time << HP(l) + BELV(l) << HP(l) << BELV(l) << HBEDT(l) << ZBEDB(l)
    << ratio(DRYLOSSVOL(l), CELLAREA(l)) << DRYLOSSVOL(l);
  append(path, r);
}

void uvets_record(const std::string& path, const Site& s) {
  const i32 l = s.l;
  const i32 ln = LJPLUS(l);
  // At an open-boundary cell the two face values are not halved.
  const f32 f = CELLSWITCH(l) == 0.0f ? 100.0f : 50.0f;
  const f32 u = ratio(f * (QXEXT(l + 1) + QXEXT(l)), HP(l) > 0.0f ? DYCELL(l) * HP(l) : 0.0f);
  const f32 v = ratio(f * (QYEXT(ln) + QYEXT(l)), HP(l) > 0.0f ? DXCELL(l) * HP(l) : 0.0f);
  const f32 ue = ROTUE(l) * u + ROTVE(l) * v;
  const f32 vn = ROTUN(l) * u + ROTVN(l) * v;
  const f32 tx = 5000.0f * (HDMTACC3(l + 1) + HDMTACC3(l));
  const f32 ty = 5000.0f * (HDMTACC1(ln) + HDMTACC1(l));
  const f32 tbx = ROTUE(l) * tx + ROTVE(l) * ty;
  const f32 tby = ROTUN(l) * tx + ROTVN(l) * ty;
  Fmt r(kRecord);
  r << s.time << ue << vn << tbx << tby << 10000.0f * BEDSTRESS3(l) << 10000.0f * BEDSTRESS2(l)
    << 10000.0f * BEDSTRESS1(l);
  append(path, r);
}

void uvtts_record(const std::string& path, const Site& s) {
  const i32 l = s.l;
  f32 qsx = 0.0f, qsy = 0.0f, ca = 0.0f, cb = 0.0f;
  const std::size_t at = static_cast<std::size_t>(s.m - 1) * std::max(NSND, 0);
  for (i32 ns = 1; ns <= NSND; ++ns) {
    qsx += QSBDLDX(l, ns);
    qsy += QSBDLDY(l, ns);
    ca += s.sbl_done ? kept->ratio_a[at + ns - 1] : SNDOUTA(l, ns);
    cb += s.sbl_done ? kept->ratio_b[at + ns - 1] : SNDOUTB(l, ns);
  }
  Fmt r(kRecord);
  r << s.time << QXEXT(l) << QYEXT(l) << qsx << qsy << ca << cb;
  append(path, r);
}

void layer_velocity_record(const std::string& path, const Site& s, bool east) {
  const i32 l = s.l;
  const i32 ln = LJPLUS(l);
  const f32 f = CELLSWITCH(l) == 0.0f ? 100.0f : 50.0f;
  Fmt r(kRecord);
  r << s.time;
  for (i32 k = 1; k <= KC; ++k) {
    const f32 uk = f * (UVEL(l + 1, k) + UVEL(l, k));
    const f32 vk = f * (VVEL(ln, k) + VVEL(l, k));
    r << (east ? ROTUE(l) * uk + ROTVE(l) * vk : ROTUN(l) * uk + ROTVN(l) * vk);
  }
  append(path, r);
}

void qqets_record(const std::string& path, const Site& s) {
  const i32 l = s.l;
  Fmt r(kRecord);
  r << s.time << QSUMCELL(l) << CELLAREA(l) * ATMCELLA(l) << DIVEXCELL(l) << SOLVAUXA(l)
    << SEEPCLASS(l) << kept->chansumu[l] << kept->chansumv[l] << DRYLOSS(l) << DRYLOSSVOL(l);
  append(path, r);
}

void record(Fam fam, i32 cls, Site& s, const std::string& path) {
  switch (fam) {
    case kSALTS:
      layer_record(path, s.time, SAL, s.l);
      break;
    case kTEMTS:
      layer_record(path, s.time, TEM, s.l);
      break;
    case kDYETS:
      layer_record(path, s.time, DYE, s.l);
      break;
    case kSFLTS:
      layer_record(path, s.time, SFL, s.l);
      break;
    case kSEDTS:
      sedts_record(path, s);
      break;
    case kSND:
      snd_record(path, s, cls);
      break;
    case kSBL:
      sbl_record(path, s, cls);
      break;
    case kBEDTS:
      bedts_record(path, s);
      break;
    case kDOXTS:
      wq_record(path, s, 19);
      break;
    case kTOCTS:
      wq_record(path, s, 6);
      break;
    case kNHXTS:
      wq_record(path, s, 14);
      break;
    case kAVVTS:
      mixing_record(path, s, AV);
      break;
    case kAVBTS:
      mixing_record(path, s, AB);
      break;
    case kSELTS:
      selts_record(path, s);
      break;
    case kUVETS:
      uvets_record(path, s);
      break;
    case kUVTTS:
      uvtts_record(path, s);
      break;
    case kU3DTS:
      layer_velocity_record(path, s, true);
      break;
    case kV3DTS:
      layer_velocity_record(path, s, false);
      break;
    case kQQETS:
      qqets_record(path, s);
      break;
    case kQ3DTS:
      layer_record(path, s.time, QSUMLK, s.l);
      break;
    default:
      toxic_record(fam, path, s, cls);
      break;
  }
}

}  // namespace

bool interval_due(i32& counter, i32 interval, i32 increment) {
  if (interval < 1) {
    counter = increment;
    return true;
  }
  if (counter >= interval) {
    // The overshoot past the interval carries over, so records keep their spacing in base
    // steps under the dynamic step; with unit steps the counter restarts at 1.
    counter = (counter - interval) % interval + increment;
    return true;
  }
  counter += increment;
  return false;
}

bool tmsr_due(i32 increment) { return interval_due(HDMTV5, TSOUTV5, increment); }

void tmsr_check_input() {
  check_stops();
  for (i32 is = 1; is <= TSOUTV6; ++is)
    for (i32 j = 1; j <= TSVARSW(is); ++j)
      if (TMSRCODE(j, is) > TMSRFLAG(j, is))
        log_warning(" CARD C86 OF KOVA.INP: WINDOW " + std::to_string(j) + " OF SET " +
                    std::to_string(is) + " STARTS AT " + real_text(TMSRCODE(j, is)) +
                    " AFTER ITS END " + real_text(TMSRFLAG(j, is)) + ": IT NEVER OPENS");
}

void TMSR() {
  f32 time;
  if (DYNSTEP_FLAG == 0)
    time = (static_cast<f32>(N) * DT + TIMEUNITSEC * STARTTIME) / TSERTIMEUNIT;
  else
    time = static_cast<f32>(TIME_SECONDS / static_cast<f64>(TSERTIMEUNIT));

  // The highest-numbered window of each set that holds the time; a set keeps its window
  // while none does.
  for (i32 is = 1; is <= TSOUTV6; ++is)
    for (i32 j = 1; j <= TSVARSW(is); ++j)
      if (TMSRCODE(j, is) <= time && time <= TMSRFLAG(j, is)) TSWINACT(is) = j;

  if (TMSRFIRST == 1) first_call();
  if (NCHANCON > 0) channel_sums();

  for (i32 m = 1; m <= NTSLOC; ++m) {
    const i32 is = TSLOCJ(m);
    const i32 j = TSWINACT(is);
    // No window of the set has held the time yet.
    if (j < 1) continue;
    if (!(TMSRCODE(j, is) <= time && time <= TMSRFLAG(j, is))) continue;
    Site s{m, LIJ(TSLOC_I(m), TSLOCI(m)), time, false};
    std::size_t idx = kept->first[m];
    each_file(m, [&](Fam fam, i32 cls) { record(fam, cls, s, kept->paths[idx++]); });
  }
}

}  // namespace kova
