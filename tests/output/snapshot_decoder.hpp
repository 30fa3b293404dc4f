// Reader of the post-processor snapshot files, written from their published layouts: raw
// little-endian i32/f32 streams with no record markers, whose record shapes follow from the
// header's switches and counts plus the switches the post-processor knows beside the file
// (waves, roughness, bed temperature, bed load, SEDZLJ). Each decoder returns the header and
// every snapshot, and whether the bytes were used up exactly.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/binio.hpp"

namespace kova::testing {

using Bytes = std::vector<unsigned char>;

inline Bytes file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The switches a reader of QV_WC.OUT needs beside its header.
struct WcReaderSwitches {
  int iswave = 0;
  int sedroughopt = 0;
  bool sedzljon = false;
  bool bed_temperature = false;  // HEATPAR80 > 0
  int ibedload = 0;
};

struct WcHeader {
  int format = 0;
  int istran[8] = {};  // 1..7
  int nsed = 0, nsnd = 0, kb = 0, kc = 0, ntox = 0;
  std::vector<float> diameters;
};

struct WcCell {
  std::vector<float> shear, wave, sal, tem, bedtemp, dye, sfl, toxb, tox, bed, sedpairs, sed,
      sndpairs, snd, bedload;
};

struct WcSnapshot {
  float t = 0.0f;
  int cells = 0;
  std::vector<int> kbt;
  std::vector<WcCell> cell;
};

struct WcFile {
  WcHeader h;
  std::vector<WcSnapshot> snaps;
  bool exact = false;  // every byte used, no item missing
};

inline std::vector<float> floats(ByteReader& r, long n) {
  std::vector<float> v;
  for (long i = 0; i < n; ++i) v.push_back(r.get_f32());
  return v;
}

inline WcHeader read_wc_header(ByteReader& r) {
  WcHeader h;
  h.format = r.get_i32();
  for (int k = 1; k <= 7; ++k) h.istran[k] = r.get_i32();
  h.nsed = r.get_i32();
  h.nsnd = r.get_i32();
  h.kb = r.get_i32();
  h.kc = r.get_i32();
  h.ntox = r.get_i32();
  h.diameters = floats(r, h.nsed + h.nsnd);
  return h;
}

inline WcFile decode_wc(const Bytes& b, const WcReaderSwitches& x) {
  ByteReader r(b);
  WcFile f;
  f.h = read_wc_header(r);
  const WcHeader& h = f.h;
  const bool sed_on = h.istran[6] >= 1 || h.istran[7] >= 1;
  const bool bed_list = h.istran[6] == 1 || h.istran[7] >= 1;
  while (r.ok() && r.pos() < b.size()) {
    WcSnapshot s;
    s.t = r.get_f32();
    s.cells = r.get_i32();
    if (bed_list)
      for (int i = 0; i < s.cells; ++i) s.kbt.push_back(r.get_i32());
    for (int i = 0; i < s.cells && r.ok(); ++i) {
      WcCell c;
      int nshear = 1;
      if (sed_on && !x.sedzljon && x.sedroughopt == 1) nshear = 2;
      c.shear = floats(r, nshear);
      c.wave =
          floats(r, (x.iswave >= 1 ? 2 : 0) + (x.iswave >= 3 ? 3 : 0) + (x.iswave == 4 ? 4 : 0));
      if (h.istran[1] == 1) c.sal = floats(r, h.kc);
      if (h.istran[2] == 1) {
        c.tem = floats(r, h.kc);
        if (x.bed_temperature) c.bedtemp = floats(r, 1);
      }
      if (h.istran[3] == 1) c.dye = floats(r, h.kc);
      if (h.istran[4] == 1) c.sfl = floats(r, h.kc);
      if (h.istran[5] == 1) {
        c.toxb = floats(r, h.ntox);
        c.tox = floats(r, static_cast<long>(h.ntox) * h.kc);
      }
      if (bed_list) c.bed = floats(r, 4);
      if (h.istran[6] == 1) {
        c.sedpairs = floats(r, 2L * h.nsed);
        c.sed = floats(r, static_cast<long>(h.nsed) * h.kc);
      }
      if (h.istran[7] == 1) {
        c.sndpairs = floats(r, 2L * h.nsnd);
        c.snd = floats(r, static_cast<long>(h.nsnd) * h.kc);
        if (x.ibedload >= 1) c.bedload = floats(r, 2L * h.nsnd);
      }
      s.cell.push_back(c);
    }
    f.snaps.push_back(s);
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

// QV_BED.OUT: per cell and bed layer 1..KB thickness, density, porosity, then the class masses
// of the groups that are on.
struct BedSnapshot {
  float t = 0.0f;
  int cells = 0;
  std::vector<int> kbt;
  std::vector<std::vector<float>> layer;  // (cell, layer) in order, values of one layer
};
struct BedFile {
  WcHeader h;
  std::vector<BedSnapshot> snaps;
  bool exact = false;
};

inline BedFile decode_bed(const Bytes& b) {
  ByteReader r(b);
  BedFile f;
  f.h = read_wc_header(r);
  const WcHeader& h = f.h;
  const long per_layer = 3 + (h.istran[6] >= 1 ? h.nsed : 0) + (h.istran[7] >= 1 ? h.nsnd : 0) +
                         (h.istran[5] >= 1 ? h.ntox : 0);
  while (r.ok() && r.pos() < b.size()) {
    BedSnapshot s;
    s.t = r.get_f32();
    s.cells = r.get_i32();
    for (int i = 0; i < s.cells; ++i) s.kbt.push_back(r.get_i32());
    for (int i = 0; i < s.cells * h.kb && r.ok(); ++i) s.layer.push_back(floats(r, per_layer));
    f.snaps.push_back(s);
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

// QV_WS.OUT and QV_VEL.OUT: [N, t, DTSTEP] then the values of every cell.
struct StepSnapshot {
  int n = 0;
  float t = 0.0f, dt = 0.0f;
  std::vector<float> v;
};
struct WsFile {
  int format = 0, ic = 0, jc = 0, cells = 0;
  std::vector<StepSnapshot> snaps;
  bool exact = false;
};

inline WsFile decode_ws(const Bytes& b) {
  ByteReader r(b);
  WsFile f;
  f.format = r.get_i32();
  f.ic = r.get_i32();
  f.jc = r.get_i32();
  f.cells = r.get_i32();
  while (r.ok() && r.pos() < b.size()) {
    StepSnapshot s;
    s.n = r.get_i32();
    s.t = r.get_f32();
    s.dt = r.get_f32();
    s.v = floats(r, f.cells);
    f.snaps.push_back(s);
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

struct VelFile {
  int format = 0, ic = 0, jc = 0, kc = 0, cells = 0;
  std::vector<float> east, west, south, north;  // weights of every cell index 1..LCDIM
  std::vector<StepSnapshot> snaps;              // v: (cell, layer, U V W)
  bool exact = false;
};

inline VelFile decode_vel(const Bytes& b, int lcdim) {
  ByteReader r(b);
  VelFile f;
  f.format = r.get_i32();
  f.ic = r.get_i32();
  f.jc = r.get_i32();
  f.kc = r.get_i32();
  f.cells = r.get_i32();
  f.east = floats(r, lcdim);
  f.west = floats(r, lcdim);
  f.south = floats(r, lcdim);
  f.north = floats(r, lcdim);
  while (r.ok() && r.pos() < b.size()) {
    StepSnapshot s;
    s.n = r.get_i32();
    s.t = r.get_f32();
    s.dt = r.get_f32();
    s.v = floats(r, 3L * f.kc * f.cells);
    f.snaps.push_back(s);
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

// QV_SEDZLJ.OUT: per cell three values, per class (bed-load, two class values, KB fractions),
// per bed layer (an integer and two values).
struct ZljCell {
  float tau = 0, a = 0, c = 0;
  std::vector<std::vector<float>> cls;  // per class: flux, B, A, fractions by layer
  std::vector<int> layer_flag;
  std::vector<float> layer_mass, layer_density;
};
struct ZljFile {
  int format = 0, dima = 0, dimb = 0;
  std::vector<float> t;
  std::vector<std::vector<ZljCell>> snaps;
  bool exact = false;
};

inline ZljFile decode_sedzlj(const Bytes& b, int nclass, int kb) {
  ByteReader r(b);
  ZljFile f;
  f.format = r.get_i32();
  f.dima = r.get_i32();
  f.dimb = r.get_i32();
  while (r.ok() && r.pos() < b.size()) {
    f.t.push_back(r.get_f32());
    const int n = r.get_i32();
    std::vector<ZljCell> cells;
    for (int i = 0; i < n && r.ok(); ++i) {
      ZljCell c;
      c.tau = r.get_f32();
      c.a = r.get_f32();
      c.c = r.get_f32();
      for (int s = 0; s < nclass; ++s) c.cls.push_back(floats(r, 3 + kb));
      for (int k = 0; k < kb; ++k) {
        c.layer_flag.push_back(r.get_i32());
        c.layer_mass.push_back(r.get_f32());
        c.layer_density.push_back(r.get_f32());
      }
      cells.push_back(c);
    }
    f.snaps.push_back(cells);
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

// QV_WQ.OUT, QV_SD.OUT, QV_RPEM.OUT: [T] then a fixed number of values a snapshot.
struct TimedFile {
  std::vector<int> header;
  std::vector<float> t;
  std::vector<std::vector<float>> v;
  bool exact = false;
};

inline TimedFile decode_timed(const Bytes& b, const std::vector<int>& header, long values) {
  ByteReader r(b);
  TimedFile f;
  for (std::size_t i = 0; i < header.size(); ++i) f.header.push_back(r.get_i32());
  while (r.ok() && r.pos() < b.size()) {
    f.t.push_back(r.get_f32());
    f.v.push_back(floats(r, values));
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

// QV_WQ.OUT header: 101, the slot count and the slot switches.
inline std::vector<int> wq_header(const Bytes& b) {
  ByteReader r(b);
  std::vector<int> h = {r.get_i32(), r.get_i32()};
  for (int j = 0; j < h[1]; ++j) h.push_back(r.get_i32());
  return h;
}

// QV_ARRAYS.OUT: an optional header [100][8] before an array series; each array a descriptor
// [kind, code], an 8-character label and its values.
struct ArrayItem {
  bool after_header = false;  // a file header stands right before it
  int kind = 0, code = 0;
  std::string label;
  std::vector<float> v;
};
struct ArraysFile {
  std::vector<ArrayItem> items;
  bool exact = false;
};

inline ArraysFile decode_arrays(const Bytes& b, int cells, int kc) {
  ByteReader r(b);
  ArraysFile f;
  bool header = false;
  while (r.ok() && r.pos() < b.size()) {
    const int first = r.get_i32();
    if (first == 100) {
      header = r.get_i32() == 8;
      continue;
    }
    ArrayItem a;
    a.after_header = header;
    header = false;
    a.kind = first;
    a.code = r.get_i32();
    a.label = r.text(8);
    const long n = a.kind == 0   ? cells
                   : a.kind == 1 ? static_cast<long>(kc) * cells
                                 : static_cast<long>(kc + 1) * cells;
    a.v = floats(r, n);
    f.items.push_back(a);
  }
  f.exact = r.ok() && r.pos() == b.size();
  return f;
}

}  // namespace kova::testing
