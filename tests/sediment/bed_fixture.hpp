// A small layered bed for the run-time bed tests: the transport test basin (ni x nj cells of
// 100 m x 100 m) with KB bed layers, cohesive, non-cohesive and toxic classes as asked, their
// transport switches on, class densities of quartz (SG 2.65), and helpers that fill a layer
// from its thickness, void ratio and class shares at both levels and read back per-cell sums.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../transport/transport_fixture.hpp"
#include "sediment/sediment.hpp"
#include "state/state.hpp"

namespace kova::testing {

struct BedSetup {
  int ni = 3, nj = 1;
  int kb = 3;
  int nsed = 1, nsnd = 0, ntox = 0;
  int threads = 1;
  float sg = 2.65f;
  float dt = 100.0f;  // sediment step [s]
};

inline void make_bed(const BedSetup& s) {
  TransportSetup t;
  t.ni = s.ni;
  t.nj = s.nj;
  t.kb = s.kb;
  t.nsed = s.nsed;
  t.nsnd = s.nsnd;
  t.ntox = s.ntox;
  t.threads = s.threads;
  t.dt = s.dt;
  NSTDIM = std::max(3, std::max(1, s.nsed) + std::max(1, s.nsnd) + std::max(1, s.ntox));
  make_transport_basin(t);
  ISTRAN(5) = s.ntox > 0 ? 1 : 0;
  ISTRAN(6) = s.nsed > 0 ? 1 : 0;
  ISTRAN(7) = s.nsnd > 0 ? 1 : 0;
  for (i32 c = 1; c <= NSED + NSND; ++c) {
    SEDCLASSP1(c) = s.sg;
    SEDCLASPA(c) = 1.0f / (1.0e6f * s.sg);
  }
  DTSTEP = s.dt;
  DTSTEPINV = 1.0f / s.dt;
  for (i32 l = 2; l <= LA; ++l) KBT(l) = 1;
}

// Layer k of cell l at both levels: thickness h [m], void ratio e; its solids split among the
// classes by the given volume shares (cohesive first, then non-cohesive; equal shares when
// none are given), masses from the class densities; toxics tox [per unit area] each.
inline void set_layer(i32 l, i32 k, float h, float e, std::vector<float> shares = {},
                      float tox = 0.0f) {
  const int nc = NSED + NSND;
  if (shares.empty()) shares.assign(nc, 1.0f / static_cast<float>(nc));
  HBED(l, k) = HBED1(l, k) = h;
  VRDBED(l, k) = VRDBED1(l, k) = e;
  PORBED(l, k) = PORBED1(l, k) = e / (1.0f + e);
  const float solids = h / (1.0f + e);
  BEDLAYTOT(l, k) = SNDBTOT(l, k) = 0.0f;
  for (int c = 1; c <= nc; ++c) {
    const float mass = shares[c - 1] * solids / SEDCLASPA(c);
    BEDVOLFRAC(l, k, c) = shares[c - 1];
    if (c <= NSED) {
      SEDB(l, k, c) = SEDB1(l, k, c) = mass;
      BEDLAYTOT(l, k) += mass;
    } else {
      SNDB(l, k, c - NSED) = SNDB1(l, k, c - NSED) = mass;
      SNDBTOT(l, k) += mass;
    }
  }
  for (i32 nt = 1; nt <= NTOX; ++nt) TOXB(l, k, nt) = TOXB1(l, k, nt) = tox;
  BDENBED(l, k) =
      h > 0.0f ? 1000.0f * PORBED(l, k) + 0.001f * (BEDLAYTOT(l, k) + SNDBTOT(l, k)) / h : 0.0f;
}

// Sums over the layers of cell l, in double.
inline double column(const FArray<f32, 2>& a, i32 l) {
  double s = 0.0;
  for (i32 k = 1; k <= KB; ++k) s += a(l, k);
  return s;
}
inline double column(const FArray<f32, 3>& a, i32 l, i32 c) {
  double s = 0.0;
  for (i32 k = 1; k <= KB; ++k) s += a(l, k, c);
  return s;
}
// The mass a class holds over the layers of cell l, each layer's remainder included.
inline double column(const FArray<f32, 3>& a, const FArray<f64, 3>& rem, i32 l, i32 c) {
  double s = 0.0;
  for (i32 k = 1; k <= KB; ++k) s += double(a(l, k, c)) + rem(l, k, c);
  return s;
}
inline double solids(i32 l, i32 k) { return HBED(l, k) / (1.0 + VRDBED(l, k)); }

// The bytes of an array, for bit-for-bit comparisons between thread counts.
template <class T, int R>
std::vector<unsigned char> bytes_of(const FArray<T, R>& a) {
  std::vector<unsigned char> b(static_cast<size_t>(a.size()) * sizeof(T));
  if (!b.empty()) std::memcpy(b.data(), a.data(), b.size());
  return b;
}

}  // namespace kova::testing
