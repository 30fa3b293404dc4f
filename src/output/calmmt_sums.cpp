// The period sums of the mean-mass-transport averaging: their clearing before a period, the
// addition of one step and the scaling into period means. Every sum is single precision and
// added as term + sum in the loop order below, L innermost over contiguous memory. The
// interface sums run over the interior interfaces 1..KC-1 only: with one layer there is none
// and they stay 0.
#include <algorithm>

#include "common/blocks.hpp"
#include "output/calmmt_parts.hpp"
#include "state/state.hpp"

namespace kova::mmt {
namespace {

void zero(FArray<f32, 1>& a, i32 l1, i32 l2) {
  for (i32 l = l1; l <= l2; ++l) a(l) = 0.0f;
}
void zero(FArray<f32, 2>& a, i32 k1, i32 k2, i32 l1, i32 l2) {
  for (i32 k = k1; k <= k2; ++k)
    for (i32 l = l1; l <= l2; ++l) a(l, k) = 0.0f;
}
void zero(FArray<f32, 3>& a, i32 kk, i32 nn, i32 l1, i32 l2) {
  for (i32 n = 1; n <= nn; ++n)
    for (i32 k = 1; k <= kk; ++k)
      for (i32 l = l1; l <= l2; ++l) a(l, k, n) = 0.0f;
}
void scale(FArray<f32, 1>& a, f32 f, i32 l1, i32 l2) {
  for (i32 l = l1; l <= l2; ++l) a(l) = f * a(l);
}
void scale(FArray<f32, 2>& a, i32 k1, i32 k2, f32 f, i32 l1, i32 l2) {
  for (i32 k = k1; k <= k2; ++k)
    for (i32 l = l1; l <= l2; ++l) a(l, k) = f * a(l, k);
}
void scale(FArray<f32, 3>& a, i32 kk, i32 nn, f32 f, i32 l1, i32 l2) {
  for (i32 n = 1; n <= nn; ++n)
    for (i32 k = 1; k <= kk; ++k)
      for (i32 l = l1; l <= l2; ++l) a(l, k, n) = f * a(l, k, n);
}

// Runs body(l1, l2) over the cells 2..LA in the cell blocks of a team, or over all of them on
// the calling thread when the grid is too small to pay for one. With dummies set, the block
// that starts at cell 2 starts at 1 and the one that ends at LA ends at LC. Every element of
// the sums is its own, so the split changes no value.
template <class F>
void over_cells(bool dummies, F&& body) {
  parallel_region_if(team_pays(static_cast<long>(LA - 1) * KC), [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      body(dummies && b.first == 2 ? 1 : b.first, dummies && b.last == LA ? LC : b.last);
    });
  });
}

}  // namespace

void clear_sums(bool long_path) {
  const i32 ki = KC - 1;  // interior interfaces
  over_cells(true, [long_path, ki](i32 l1, i32 l2) {
    for (FArray<f32, 1>* a :
         {&HLPF, &QSUMLPF, &RAINLPF, &EVPSLPF, &EVPGLPF, &RINFLPF, &GWLPF, &QXEXTLPF, &QYEXTLPF})
      zero(*a, l1, l2);
    zero(SEDBLPF, KB, NSED, l1, l2);
    zero(SNDBLPF, KB, NSND, l1, l2);
    zero(TOXBLPF, KB, NTOX, l1, l2);
    for (FArray<f32, 2>* a : {&QZLPF, &WMMT, &ABDSALLPF}) zero(*a, 1, ki, l1, l2);
    if (long_path)
      for (FArray<f32, 2>* a : {&ZDISPLPF, &WTMOMLPF, &VZDISPLPF, &WXDISPLPF})
        zero(*a, 1, ki, l1, l2);
    for (FArray<f32, 2>* a :
         {&UMMT, &VMMT, &SALLPF, &TEMLPF, &SFLLPF, &DYELPF, &QXLPF, &QYLPF, &QSUMLKLPF})
      zero(*a, 1, KC, l1, l2);
    if (long_path)
      for (FArray<f32, 2>* a :
           {&XDISPLPF, &ULPF, &UTMOMLPF, &YDISPLPF, &VLPF, &VTMOMLPF, &UYDISPLPF})
        zero(*a, 1, KC, l1, l2);
    zero(SEDLPF, KC, NSED, l1, l2);
    zero(SNDLPF, KC, NSND, l1, l2);
    zero(TOXLPF, KC, NTOX, l1, l2);
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 ns = 1; ns <= NSED + NSND; ++ns)
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = l1; l <= l2; ++l) TOXFPLPF(l, k, ns, nt) = 0.0f;
  });
  HLPF(1) = HMINDEPTH;
  HLPF(LC) = HMINDEPTH;
  zero(QSERLPFA, 1, NFLOWSER, 1, KC);
  zero(QSERLPFB, 1, NFLOWSER, 1, KC);
  zero(QCTLLPF, 1, NSTRUCT, 1, KC);
  for (i32 n = 1; n <= NCHANCON; ++n) {
    CHANLPFA(n) = 0.0f;
    CHANLPFB(n) = 0.0f;
  }
  zero(WRFLOWLPF, 1, NWRSER);
}

namespace {

// The cell sums of one step over the cells l1..l2: every element is its own sum, so the cells
// can go to the threads in any split and the sums stay those of a serial pass.
void add_cells(bool long_path, f32 c, i32 l1, i32 l2) {
  const i32 ki = KC - 1;
  // Sources, depth and the rotated cell-centre depth-averaged velocity.
  for (i32 l = l1; l <= l2; ++l) {
    QSUMLPF(l) = QSUMCELL(l) + QSUMLPF(l);
    RAINLPF(l) = CELLAREA(l) * ATMCELLA(l) + RAINLPF(l);
  }
  for (i32 l = l1; l <= l2; ++l) {
    HLPF(l) = HP(l) + HLPF(l);
    const f32 u = ((QXEXT(l + 1) + QXEXT(l)) * 0.5f) / (DYCELL(l) * HP(l));
    const f32 v = ((QYEXT(LJPLUS(l)) + QYEXT(l)) * 0.5f) / (DXCELL(l) * HP(l));
    QXEXTLPF(l) = (ROTUE(l) * u + ROTVE(l) * v) + QXEXTLPF(l);
    QYEXTLPF(l) = (ROTUN(l) * u + ROTVN(l) * v) + QYEXTLPF(l);
  }
  if (GWEXCHOPT != 0) {
    for (i32 l = l1; l <= l2; ++l) {
      EVPSLPF(l) = DIVEXCELL(l) + EVPSLPF(l);
      EVPGLPF(l) = SOLVAUXA(l) + EVPGLPF(l);
      RINFLPF(l) = SEEPCLASS(l) + RINFLPF(l);
      GWLPF(l) = PSURFAUX(l) + GWLPF(l);
    }
  } else {
    for (i32 l = l1; l <= l2; ++l) {
      EVPSLPF(l) = CELLAREA(l) * EVAPCELL(l) + EVPSLPF(l);
      EVPGLPF(l) = 0.0f;
      RINFLPF(l) = 0.0f;
      GWLPF(l) = 0.0f;
    }
  }
  // Bed masses.
  if (KB > 0) {
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = l1; l <= l2; ++l) TOXBLPF(l, k, nt) = TOXB(l, k, nt) + TOXBLPF(l, k, nt);
    for (i32 ns = 1; ns <= NSED; ++ns)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = l1; l <= l2; ++l) SEDBLPF(l, k, ns) = SEDB(l, k, ns) + SEDBLPF(l, k, ns);
    for (i32 nx = 1; nx <= NSND; ++nx)
      for (i32 k = 1; k <= KB; ++k)
        for (i32 l = l1; l <= l2; ++l) SNDBLPF(l, k, nx) = SNDB(l, k, nx) + SNDBLPF(l, k, nx);
  }
  // Interface mixing and vertical velocity; on the long path the vertical displacement and
  // the time-weighted vertical velocity. The diffusivity carries the depth for the ICM linkage.
  const bool icm = WASP_OPTION == 99 || ICM_LINK > 0;
  const f32 tw = (c - 0.5f) * DT;  // time from the period start to the middle of the step [s]
  for (i32 k = 1; k <= ki; ++k) {
    for (i32 l = l1; l <= l2; ++l) {
      WMMT(l, k) = (icm ? AB(l, k) * HP(l) : AB(l, k)) + WMMT(l, k);
      ABDSALLPF(l, k) = (SAL(l, k + 1) - SAL(l, k)) * AB(l, k) + ABDSALLPF(l, k);
      QZLPF(l, k) = WVEL(l, k) + QZLPF(l, k);
    }
    if (long_path)
      for (i32 l = l1; l <= l2; ++l) {
        ZDISPLPF(l, k) = DT * WVEL(l, k) + ZDISPLPF(l, k);
        WTMOMLPF(l, k) = tw * WVEL(l, k) + WTMOMLPF(l, k);
      }
  }
  // Layer fields: face diffusivities, constituents, face transports per unit width; on the
  // long path the face velocities, their displacements and time-weighted sums.
  for (i32 k = 1; k <= KC; ++k) {
    for (i32 l = l1; l <= l2; ++l) {
      VMMT(l, k) = (AHCELL(l, k) + AHCELL(l - 1, k)) * 0.5f + VMMT(l, k);
      UMMT(l, k) = (AHCELL(l, k) + AHCELL(LJMINUS(l), k)) * 0.5f + UMMT(l, k);
    }
    for (i32 l = l1; l <= l2; ++l) {
      SALLPF(l, k) = SAL(l, k) + SALLPF(l, k);
      TEMLPF(l, k) = TEM(l, k) + TEMLPF(l, k);
      SFLLPF(l, k) = SFL(l, k) + SFLLPF(l, k);
      DYELPF(l, k) = DYE(l, k) + DYELPF(l, k);
      QXLPF(l, k) = UVEL2(l, k) / YLENU(l) + QXLPF(l, k);
      QYLPF(l, k) = VVEL2(l, k) / XLENV(l) + QYLPF(l, k);
      QSUMLKLPF(l, k) = QSUMLK(l, k) + QSUMLKLPF(l, k);
    }
    if (long_path)
      for (i32 l = l1; l <= l2; ++l) {
        XDISPLPF(l, k) = DT * UVEL(l, k) + XDISPLPF(l, k);
        ULPF(l, k) = UVEL(l, k) + ULPF(l, k);
        UTMOMLPF(l, k) = tw * UVEL(l, k) + UTMOMLPF(l, k);
        YDISPLPF(l, k) = DT * VVEL(l, k) + YDISPLPF(l, k);
        VTMOMLPF(l, k) = tw * VVEL(l, k) + VTMOMLPF(l, k);
        VLPF(l, k) = VVEL(l, k) + VLPF(l, k);
      }
  }
  // Water-column classes.
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = l1; l <= l2; ++l) TOXLPF(l, k, nt) = TOX(l, k, nt) + TOXLPF(l, k, nt);
  for (i32 ns = 1; ns <= NSED; ++ns)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = l1; l <= l2; ++l) SEDLPF(l, k, ns) = SED(l, k, ns) + SEDLPF(l, k, ns);
  for (i32 nx = 1; nx <= NSND; ++nx)
    for (i32 k = 1; k <= KC; ++k)
      for (i32 l = l1; l <= l2; ++l) SNDLPF(l, k, nx) = SND(l, k, nx) + SNDLPF(l, k, nx);
}

// Sorbed fractions over the cells l1..l2.
void add_sorbed(i32 l1, i32 l2) {
  for (i32 nt = 1; nt <= NTOX; ++nt)
    for (i32 ns = 1; ns <= NSED + NSND; ++ns)
      for (i32 k = 1; k <= KC; ++k)
        for (i32 l = l1; l <= l2; ++l)
          TOXFPLPF(l, k, ns, nt) = TOXFPW(l, k, ns, nt) + TOXFPLPF(l, k, ns, nt);
}

// Displacement-velocity products over the cells l1..l2, with the displacements of this call
// already added at every cell (they read the neighbours' too).
void add_products(i32 l1, i32 l2) {
  const i32 ki = KC - 1;
  for (i32 k = 1; k <= ki; ++k)
    for (i32 l = l1; l <= l2; ++l) {
      VZDISPLPF(l, k) =
          0.25f * (VVEL(l, k + 1) + VVEL(l, k)) * (ZDISPLPF(l, k) + ZDISPLPF(LJMINUS(l), k)) +
          VZDISPLPF(l, k);
      WXDISPLPF(l, k) =
          0.25f * (WVEL(l, k) + WVEL(l - 1, k)) * (XDISPLPF(l, k + 1) + XDISPLPF(l, k)) +
          WXDISPLPF(l, k);
    }
  for (i32 k = 1; k <= KC; ++k)
    for (i32 l = l1; l <= l2; ++l)
      UYDISPLPF(l, k) =
          0.25f * (UVEL(l, k) + UVEL(LJMINUS(l), k)) * (YDISPLPF(l, k) + YDISPLPF(l - 1, k)) +
          UYDISPLPF(l, k);
}

}  // namespace

void add_step(bool long_path, f32 c) {
  // The cell sums over the cell blocks; the sorbed fractions also at the dummy cells 1 and LC.
  parallel_region_if(team_pays(static_cast<long>(LA - 1) * KC), [&] {
    blocks_static(NDOMAIN, DOMAINSIZE, LA, [&](const CellBlock& b) {
      add_cells(long_path, c, b.first, b.last);
      add_sorbed(b.first, b.last);
    });
    if (long_path)
      blocks_static(NDOMAIN, DOMAINSIZE, LA,
                    [](const CellBlock& b) { add_products(b.first, b.last); });
  });
  add_sorbed(1, 1);
  add_sorbed(LA + 1, LC);
  // Series, structures, channel links and withdrawal/return series.
  for (i32 ns = 1; ns <= NFLOWSER; ++ns)
    for (i32 k = 1; k <= KC; ++k) {
      QSERLPFA(k, ns) = std::max(QSERLK(k, ns), 0.0f) + QSERLPFA(k, ns);
      QSERLPFB(k, ns) = std::min(QSERLK(k, ns), 0.0f) + QSERLPFB(k, ns);
    }
  for (i32 ns = 1; ns <= NSTRUCT; ++ns)
    for (i32 k = 1; k <= KC; ++k) QCTLLPF(k, ns) = QCTLLK(k, ns) + QCTLLPF(k, ns);
  for (i32 n = 1; n <= NCHANCON; ++n) {
    CHANLPFA(n) = CHANFLOWA(n) + CHANLPFA(n);
    CHANLPFB(n) = CHANFLOWB(n) + CHANLPFB(n);
  }
  // WRFLOW is kept per series: its period mean is too (entry 0, no series, stays 0).
  for (i32 ns = 1; ns <= NWRSER; ++ns) WRFLOWLPF(ns) = WRFLOW(ns) + WRFLOWLPF(ns);
}

void scale_sums(bool long_path, f32 f) {
  const i32 ki = KC - 1;
  over_cells(false, [long_path, ki, f](i32 l1, i32 l2) {
    for (FArray<f32, 1>* a :
         {&HLPF, &QSUMLPF, &QXEXTLPF, &QYEXTLPF, &RAINLPF, &EVPSLPF, &EVPGLPF, &RINFLPF, &GWLPF})
      scale(*a, f, l1, l2);
    scale(SEDBLPF, KB, NSED, f, l1, l2);
    scale(SNDBLPF, KB, NSND, f, l1, l2);
    scale(TOXBLPF, KB, NTOX, f, l1, l2);
    for (FArray<f32, 2>* a : {&WMMT, &ABDSALLPF, &QZLPF}) scale(*a, 1, ki, f, l1, l2);
    if (long_path)
      for (FArray<f32, 2>* a : {&WXDISPLPF, &VZDISPLPF, &WTMOMLPF}) scale(*a, 1, ki, f, l1, l2);
    for (FArray<f32, 2>* a :
         {&UMMT, &VMMT, &SALLPF, &TEMLPF, &SFLLPF, &DYELPF, &QXLPF, &QYLPF, &QSUMLKLPF})
      scale(*a, 1, KC, f, l1, l2);
    if (long_path)
      for (FArray<f32, 2>* a : {&ULPF, &VLPF, &UTMOMLPF, &VTMOMLPF, &UYDISPLPF})
        scale(*a, 1, KC, f, l1, l2);
    scale(SEDLPF, KC, NSED, f, l1, l2);
    scale(SNDLPF, KC, NSND, f, l1, l2);
    scale(TOXLPF, KC, NTOX, f, l1, l2);
  });
  // The sorbed fractions are summed at the dummy cells too.
  over_cells(true, [f](i32 l1, i32 l2) {
    for (i32 nt = 1; nt <= NTOX; ++nt)
      for (i32 ns = 1; ns <= NSED + NSND; ++ns)
        for (i32 k = 1; k <= KC; ++k)
          for (i32 l = l1; l <= l2; ++l) TOXFPLPF(l, k, ns, nt) = f * TOXFPLPF(l, k, ns, nt);
  });
  for (i32 ns = 1; ns <= NFLOWSER; ++ns)
    for (i32 k = 1; k <= KC; ++k) {
      QSERLPFA(k, ns) = f * QSERLPFA(k, ns);
      QSERLPFB(k, ns) = f * QSERLPFB(k, ns);
    }
  for (i32 ns = 1; ns <= NSTRUCT; ++ns)
    for (i32 k = 1; k <= KC; ++k) QCTLLPF(k, ns) = f * QCTLLPF(k, ns);
  for (i32 n = 1; n <= NCHANCON; ++n) {
    CHANLPFA(n) = f * CHANLPFA(n);
    CHANLPFB(n) = f * CHANLPFB(n);
  }
  for (i32 ns = 1; ns <= NWRSER; ++ns) WRFLOWLPF(ns) = f * WRFLOWLPF(ns);
}

}  // namespace kova::mmt
