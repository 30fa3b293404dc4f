// A small model state for the CE-QUAL-ICM linkage writer and the internal-flow files: a row of
// three 64 m cells (LA 4) in a fresh project folder, KC layers, a source with a flow series at
// (2,1), a structure at (3,1) with no downstream cell, a withdrawal/return pair from layer 1
// of (1,1) to layer 2 of (3,1) and a channel link with no second cell and a third cell at
// (3,1); the control files kova.icm (all switches 1, dump cell (9,9)) and the two maps, the
// face map listing the west faces of cells 3 and 4 and the south face of cell 2 in every
// layer. Period means are set to dyadic values, so that the hand-made goldens are exact.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../hydro/hydro_test.hpp"
#include "common/common.hpp"
#include "main/child_process.hpp"
#include "output/linkage/ceqicm.hpp"
#include "output/linkage/intflow.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct IcmSetup {
  int kc = 2;
  std::vector<f32> layers = {0.25f, 0.75f};  // bed first
  int nsources = 1;
  int nstruct = 1;
  int npairs = 1;
  int nchan = 1;
};

class IcmTest : public HydroTest {
 protected:
  void make_icm(const IcmSetup& s = {}) {
    new_run();
    kovalog().create();
    kovalog().release();
    WASP_OPTION = 99;
    ICM_LINK = 1;
    NQSIJ = s.nsources;
    NQSIJDIM = std::max(1, s.nsources);
    NSTRUCT = s.nstruct;
    NSTRUCTDIM = std::max(1, s.nstruct);
    NWRCELL = s.npairs;
    NWRCELLDIM = std::max(1, s.npairs);
    NWRSER = 1;
    NWRSERDIM = 1;
    NFLOWSER = 1;
    NFLOWSERDIM = 1;
    NQCELLDIM = std::max(1, s.nsources + s.nstruct + s.npairs + 2 * s.nchan);
    BasinSetup b;
    b.ni = 3;
    b.nj = 1;
    b.dx = 64.0f;
    b.dy = 64.0f;
    b.kc = s.kc;
    b.dt = 60.0f;
    b.nchandim = std::max(1, s.nchan);
    make_basin(b);
    set_layers(s.layers);
    NCHANCON = s.nchan;

    for (i32 l = 2; l <= LA; ++l) {
      HINITU(l) = 2.0f;
      HINITV(l) = 2.0f;
      HWQSTEP0(l) = 4.0f;
    }
    for (i32 n = 1; n <= NQSIJ; ++n) {
      QSIJ_I(n) = 2;
      QSI(n) = 1;
      QSV4(n) = 1;
      for (i32 k = 1; k <= KC; ++k) QSIJBAL(k, n) = k == 1 ? 0.5f : -0.25f;
    }
    for (i32 n = 1; n <= NSTRUCT; ++n) {
      STRUCT_IU(n) = 3;
      STRV1(n) = 1;
      STRUCT_ID(n) = 0;
      STRV3(n) = 0;
    }
    for (i32 n = 1; n <= NWRCELL; ++n) {
      WR_IU(n) = 1;
      WRIUP(n) = 1;
      WRJUP(n) = 1;
      WR_ID(n) = 3;
      WRIDN(n) = 1;
      WRJDN(n) = std::min(2, KC);
      WRCARD(n) = 0.25f;
      WRSERID(n) = 1;
    }
    for (i32 n = 1; n <= NCHANCON; ++n) {
      CHAN_V3(n) = 1;
      CHANJ1(n) = 1;
      CHAN_V2(n) = 1;
      CHANJ2(n) = 1;
      CHAN_V1(n) = 3;
      CHANJ3(n) = 1;
    }
    DT = 60.0f;
    N = 0;
    NAVGINT = 60;
    NSTEPSPERIOD = 60;
    TIMEUNITSEC = 3600.0f;
    STARTTIME = 24.0f;
    DYNSTEP_FLAG = 0;
    LINKFIRST = 1;
    write_control("1 1 1 9 9 3 " + std::to_string(3 * KC));
    write_cell_map(3);
    std::vector<std::string> rows;
    for (i32 k = KC; k >= 1; --k) {
      rows.push_back("2 1 3 " + std::to_string(k) + " 0 1");
      rows.push_back("3 1 4 " + std::to_string(k) + " 0 1");
      rows.push_back("1 1 2 " + std::to_string(k) + " 0 2");
    }
    write_face_map(rows);
  }

  // kova.icm: nine heading lines, then the values as given.
  static void write_control(const std::string& values, int headings = 9) {
    std::ofstream f("#output/kova.icm");
    for (int n = 1; n <= headings; ++n) f << "C" << n << " heading of the linkage control\n";
    f << values << "\n";
  }
  static void write_cell_map(int rows, int headings = 7) {
    std::ofstream f("kova_c_icm.inp");
    for (int n = 1; n <= headings; ++n) f << "cell map heading " << n << "\n";
    for (int n = 1; n <= rows; ++n) f << n << " 1 " << n + 1 << " 1 0\n";
  }
  static void write_face_map(const std::vector<std::string>& rows, int headings = 8) {
    std::ofstream f("kova_f_icm.inp");
    for (int n = 1; n <= headings; ++n) f << "face map heading " << n << "\n";
    for (const std::string& r : rows) f << r << "\n";
  }

  // The period means of period p (1, 2 ...): flows scaled by p, every value dyadic.
  static void set_period(int p) {
    const f32 s = static_cast<f32>(p);
    N = 60 * p;
    for (i32 l = 1; l <= LC; ++l)
      for (i32 k = 1; k <= KC; ++k) {
        QXLPF(l, k) = QYLPF(l, k) = VVELLPF(l, k) = UVELLPF(l, k) = 0.0f;
        QSUMLKLPF(l, k) = 0.0f;
      }
    QXLPF(3, 1) = 0.0625f * s;
    QXLPF(4, 1) = 0.03125f * s;
    QYLPF(2, 1) = 0.125f * s;
    UVELLPF(2, 1) = 0.0625f * s;
    QSUMLKLPF(3, 1) = 1.0f * s;
    if (KC >= 2) {
      QXLPF(3, 2) = 0.03125f * s;
      QXLPF(4, 2) = 0.0625f * s;
      VVELLPF(3, 2) = 0.015625f * s;
    }
    QSUMLKLPF(2, KC) = 0.25f * s;
    QSUMLKLPF(3, KC) = QSUMLKLPF(3, KC) + 0.5f * s;
    QSUMLKLPF(4, KC) = -0.5f * s;
    for (i32 l = 1; l <= LC; ++l) {
      RAINLPF(l) = EVPSLPF(l) = RINFLPF(l) = EVPGLPF(l) = GWLPF(l) = 0.0f;
      for (i32 k = 0; k <= KC; ++k) QZLPF(l, k) = 0.0f;
    }
    RAINLPF(2) = 0.125f * s;
    EVPSLPF(4) = 0.0625f * s;
    RINFLPF(3) = 0.03125f * s;
    EVPGLPF(3) = 0.015625f * s;
    GWLPF(2) = 0.5f * s;
    for (i32 l = 2; l <= LA; ++l) {
      const f32 fl = static_cast<f32>(l);
      for (i32 k = 1; k <= KC - 1; ++k) {
        WMMT(l, k) = 0.5f * fl * s;
        QZLPF(l, k) = 0.001f * fl;  // the averaged value, which the writer leaves alone
      }
      HP(l) = 4.0f + 0.25f * (fl - 1.0f) * s;
      HWQSTEP(l) = HP(l) - 0.125f;
      for (i32 k = 1; k <= KC; ++k) {
        const f32 fk = static_cast<f32>(k);
        SALLPF(l, k) = 10.0f * fl + fk + s;
        TEMLPF(l, k) = 20.0f + fl + 0.5f * fk + s;
      }
    }
    for (i32 k = 1; k <= KC; ++k) {
      QSERLPFA(k, 1) = (k == 1 ? 0.25f : 0.5f) * s;
      QSERLPFB(k, 1) = (k == 1 ? -0.125f : 0.0f) * s;
      for (i32 n = 1; n <= NSTRUCT; ++n) QCTLLPF(k, n) = (k == 1 ? 0.375f : 0.125f) * s;
    }
    WRFLOWLPF(1) = 0.5f * s;
    for (i32 n = 1; n <= NCHANCON; ++n) {
      CHANLPFA(n) = 2.0f * s;
      CHANLPFB(n) = 1.0f * s;
    }
  }

  static std::string out(const std::string& name) { return read("#output/" + name); }
  static bool exists(const std::string& name) { return std::filesystem::exists("#output/" + name); }
  // The names of the files in #output, sorted.
  static std::vector<std::string> output_files() {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator("#output"))
      v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
  static std::vector<std::string> lines_of(const std::string& text) { return split_lines(text); }

  // The records of an unformatted sequential file, each as its 4-byte reals.
  static std::vector<std::vector<f32>> records(const std::string& name) {
    RecordIn in;
    std::vector<std::vector<f32>> v;
    if (!in.open("#output/" + name)) return v;
    std::vector<unsigned char> data;
    while (in.next(data)) {
      ByteReader r(data);
      std::vector<f32> rec;
      for (std::size_t n = 0; n < data.size() / 4; ++n) rec.push_back(r.get_f32());
      v.push_back(rec);
    }
    return v;
  }
};

// The golden files of the writer's tests.
inline std::string golden_dir(const std::string& sub) {
  return std::string(KOVA_SOURCE_DIR) + "/tests/output/linkage/golden/" + sub + "/";
}

// The bytes of a sequential file described by a golden ".rec" text: one record per line, its
// 4-byte reals in order.
inline std::string records_from_text(const std::string& text) {
  std::string bytes;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ByteBuffer b;
    std::istringstream vals(line);
    for (std::string v; vals >> v;) b.put(std::strtof(v.c_str(), nullptr));
    const auto n = static_cast<std::uint32_t>(b.size());
    const unsigned char c[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                static_cast<unsigned char>(n >> 16),
                                static_cast<unsigned char>(n >> 24)};
    bytes.append(reinterpret_cast<const char*>(c), 4);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    bytes.append(reinterpret_cast<const char*>(c), 4);
  }
  return bytes;
}

}  // namespace kova::testing
