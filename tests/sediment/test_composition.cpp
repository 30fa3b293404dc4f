// Composition of the bed layers after the bed update: class fractions of every layer, the
// cohesive and sand shares up to the top layer, and the cohesive void ratio that makes the
// share-weighted mean equal the layer's void ratio.
#include <gtest/gtest.h>

#include "bed_fixture.hpp"

namespace kova {
namespace {

using testing::BedSetup;
using testing::make_bed;
using testing::set_layer;

struct Case {
  const char* what;
  bool sed, snd;
  float hshare;          // cohesive volume share of the layers
  float h, g, void_aux;  // shares and cohesive void ratio expected in layers up to the top
};

TEST(LayerComposition, SharesAndVoidRatiosOfTheTwoFractions) {
  const Case cases[] = {
      // Equal shares, VRDBED 1.0, sand void ratio 0.6: (1.0 x 1.0 - 0.5 x 0.6) / 0.5 = 1.4.
      {"both kinds, equal shares", true, true, 0.5f, 0.5f, 0.5f, 1.4f},
      {"cohesive only", true, false, 0.5f, 1.0f, 0.0f, 1.0f},
      {"sand only", false, true, 0.5f, 0.0f, 1.0f, 0.0f},
      {"a quarter cohesive", true, true, 0.25f, 0.25f, 0.75f, (1.0f - 0.75f * 0.6f) / 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_bed(BedSetup{.ni = 3, .nj = 1, .kb = 3, .nsed = 1, .nsnd = 1});
    BEDSCAL3C = 0.6f;
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 k = 1; k <= 3; ++k) set_layer(l, k, 0.1f * k, 1.0f, {c.hshare, 1.0f - c.hshare});
      KBT(l) = 2;  // layer 3 still holds mass above the top
    }
    ISTRAN(GRP_SED) = c.sed ? 1 : 0;
    ISTRAN(GRP_SND) = c.snd ? 1 : 0;
    // What the pass must overwrite.
    for (i32 l = 2; l <= LA; ++l)
      for (i32 k = 1; k <= 3; ++k) {
        BEDVOLFRAC(l, k, 1) = BEDVOLFRAC(l, k, 2) = 9.0f;
        BEDLAYH(l, k) = BEDLAYG(l, k) = BEDVOIDAUX(l, k) = BEDCONSAUX2(l, k) = 9.0f;
      }
    sediment_layer_composition();
    for (i32 l = 2; l <= LA; ++l) {
      for (i32 k = 1; k <= 3; ++k) {
        const double solids = (c.sed ? c.hshare : 0.0) + (c.snd ? 1.0 - c.hshare : 0.0);
        EXPECT_NEAR(BEDINITA(l, k), solids * 0.1 * k / 2.0, 1e-7);
        // Fractions of every layer, the one above the top too; a switched-off kind has none.
        EXPECT_NEAR(BEDVOLFRAC(l, k, 1), c.sed ? (c.snd ? c.hshare : 1.0f) : 0.0f, 1e-6);
        EXPECT_NEAR(BEDVOLFRAC(l, k, 2), c.snd ? (c.sed ? 1.0f - c.hshare : 1.0f) : 0.0f, 1e-6);
      }
      for (i32 k = 1; k <= 2; ++k) {
        EXPECT_NEAR(BEDLAYH(l, k), c.h, 1e-6);
        EXPECT_NEAR(BEDLAYG(l, k), c.g, 1e-6);
        EXPECT_NEAR(BEDVOIDAUX(l, k), c.void_aux, 2e-6);
        EXPECT_EQ(BEDCONSAUX2(l, k), 0.6f);
      }
      EXPECT_EQ(BEDLAYH(l, 3), 0.0f);
      EXPECT_EQ(BEDLAYG(l, 3), 0.0f);
      EXPECT_EQ(BEDVOIDAUX(l, 3), 0.0f);
      EXPECT_EQ(BEDCONSAUX2(l, 3), 0.0f);
    }
  }
}

TEST(LayerComposition, EmptyLayerHasNoFractions) {
  make_bed(BedSetup{.ni = 2, .nj = 1, .kb = 2, .nsed = 1, .nsnd = 1});
  BEDSCAL3C = 0.6f;
  const i32 l = 2;
  set_layer(l, 1, 0.1f, 1.0f, {0.5f, 0.5f});
  set_layer(l, 2, 0.0f, 0.0f, {0.5f, 0.5f});
  KBT(l) = 2;
  sediment_layer_composition();
  EXPECT_EQ(BEDINITA(l, 2), 0.0f);
  EXPECT_EQ(BEDVOLFRAC(l, 2, 1), 0.0f);
  EXPECT_EQ(BEDVOLFRAC(l, 2, 2), 0.0f);
  EXPECT_EQ(BEDLAYH(l, 2), 0.0f);
  EXPECT_EQ(BEDVOIDAUX(l, 2), 0.0f);
  EXPECT_EQ(BEDCONSAUX2(l, 2), 0.6f);
}

}  // namespace
}  // namespace kova
