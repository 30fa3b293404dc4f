// Horizontal metrics of every water cell: face-centred areas [m2], reciprocal face lengths
// [1/m], face conductances of the initial depth [m], half-face widths [m] and the plan area
// [m2] of the cell. Runs once in start-up after the layer geometry, from the face lengths and
// switches of the boundary set-up and the face depths of the initial state.
#include <cmath>
#include <string>

#include "main/main.hpp"
#include "state/state.hpp"

namespace kova {
namespace {

// A face length or cell size of 0 would make a reciprocal infinite; the grid input and the
// boundary set-up keep them positive, so this only catches a grid that slipped past both.
void check_length(i32 l, f32 v, const char* name, const char* what) {
  if (v != 0.0f && std::isfinite(v)) return;
  fatal_stop("FACE AND CELL GEOMETRY: CELL I,J = " + std::to_string(IL(l)) + " " +
                 std::to_string(JL(l)) + ": " + what + " (" + name + ") IS " +
                 (v == 0.0f ? std::string("0") : std::string("NOT A NUMBER")) +
                 "; CHECK ITS CELL SIZES IN DXDY.INP OR CARD C11",
             true);
}

}  // namespace

void FACE_GEOMETRY() {
  for (i32 l = 2; l <= LA; ++l) {
    check_length(l, XLENV(l), "XLENV", "THE WIDTH OF THE SOUTH FACE");
    check_length(l, YLENV(l), "YLENV", "THE LENGTH ACROSS THE SOUTH FACE");
    check_length(l, XLENU(l), "XLENU", "THE LENGTH ACROSS THE WEST FACE");
    check_length(l, YLENU(l), "YLENU", "THE WIDTH OF THE WEST FACE");

    AREAV(l) = XLENV(l) * YLENV(l);
    FACEFACV(l) = 1.0f / XLENV(l);
    YLENVINV(l) = 1.0f / YLENV(l);
    AREAVINV(l) = 1.0f / (XLENV(l) * YLENV(l));
    SMOOTHA(l) = FACEV(l) * HINITV(l) * XLENV(l) / YLENV(l);
    SOLVMASKA(l) = FACESW3(l) * XLENV(l) / YLENV(l);
    WETDRYA(l) = 0.5f * FACEV(l) * XLENV(l);
    SOLVCOEFA(l) = WETDRYA(l);
    CELLINIT2(l) = GRAVHALFINV * CELLINIT2(l) * XLENV(l);

    AREAU(l) = XLENU(l) * YLENU(l);
    XLENVINV(l) = 1.0f / XLENU(l);  // XLENVINV and FACEFACU hold the two U-face reciprocals
    FACEFACU(l) = 1.0f / YLENU(l);
    AREAUINV(l) = 1.0f / (XLENU(l) * YLENU(l));
    SMOOTHB(l) = FACEU(l) * HINITU(l) * YLENU(l) / XLENU(l);
    SOLVMASKB(l) = FACESW2(l) * YLENU(l) / XLENU(l);
    WETDRYB(l) = 0.5f * FACEU(l) * YLENU(l);
    SOLVCOEFB(l) = WETDRYB(l);
    CELLINIT3(l) = GRAVHALFINV * CELLINIT3(l) * YLENU(l);

    CELLAREA(l) = CELLINIT1(l) * DXCELL(l) * DYCELL(l);
    check_length(l, CELLAREA(l), "CELLAREA", "THE PLAN AREA");
    CELLAREAINV(l) = 1.0f / CELLAREA(l);
  }
}

}  // namespace kova
