// Whole runs of closed projects whose bed moves, over a season: the writers that set a
// transported value outside the transport keep it with its remainder, so the content stays within
// 1e-6 of its start (the season harness, season_harness.hpp, samples it every model day).
// - The closed sediment channel with its bed moving (the moving set of test_season_mass.cpp)
//   and a toxic that does not sorb: partition coefficients 0 (card C45), or partition to
//   organic carbon (card C44 value 2 = 1 or 2) with the example's carbon fractions of 0. Its bed
//   holds no toxic, and the bed toxic's solve of the bottom layer must leave the water as it is.
// - The same channel with larvae that neither sink nor swim, started as a copy of the salinity:
//   they move after the bed in the step, and are scaled to the depth their transport takes.
// - The closed wq-basin with its settling into the diagenesis bed (option 2) over a bed of one
//   cohesive and one sand class that moves: the depth follows the bed, and the water-quality
//   constituents are scaled with it, as every transported constituent is.
// Each on both time loops: the channel 10 days, which show the faults these runs guard against
// (the toxic gained 2.1e-5 and 6.3e-6 of its mass, the larvae 1.7e-5 and 2.7e-6), the basin 30;
// KOVA_SEASON_DAYS sets the length, for the 30-day figures of the channel by hand:
//   KOVA_SEASON_DAYS=30 build/kova_tests --gtest_filter='Toxic/SeasonExactWriters.*'
// A day of the channel and of the basin on 1, 4 and 8 threads gives bit-identical states.
#include <gtest/gtest.h>

#include <string>

#include "transport/season_harness.hpp"

namespace kova {
namespace {

using testing::ExampleProject;
using testing::seasons::Case;
using testing::seasons::Set;

void change(ExampleProject& p, const std::string& from, const std::string& to) {
  EXPECT_TRUE(p.change(from, to)) << from;
}

// Card C45: no partition to either class, in the water or in the bed.
void no_partition(ExampleProject& p) {
  change(p,
         "      1   1    0    1.0E-3  0.0     0    1.0E-3  0.0\n"
         "      1   2    0    1.0E-4  0.0     0    1.0E-4  0.0\n",
         "      1   1    0    0.0     0.0     0    0.0     0.0\n"
         "      1   2    0    0.0     0.0     0    0.0     0.0\n");
}

// Card C44 value 2: partition to organic carbon, whose fractions (cards C45C, C45D) are 0.
void carbon_partition(ExampleProject& p, const char* istoc) {
  change(p, "      1    0     0    0    0    0    0.0    0.0    0.0   0.0",
         std::string("      1    ") + istoc + "     0    0    0    0    0.0    0.0    0.0   0.0");
}
void carbon_partition1(ExampleProject& p) { carbon_partition(p, "1"); }
void carbon_partition2(ExampleProject& p) { carbon_partition(p, "2"); }

// Card C6: larvae (group 4) transported, starting as a copy of the salinity (option 11);
// SFL.INP, which the reader asks for with any option, holds the same field.
void larvae(ExampleProject& p) {
  change(p,
         "      1   1   0    0   0  0  0  0      0      0\n"
         "      0   0   0    0   0  0  0  0      0      0\n",
         "      1   1   0    0   0  0  0  0      0      0\n"
         "      1  11   0    0   0  0  0  0      0      0\n");
  p.file("SFL.INP", testing::seasons::channel_field(
                        "SFL.INP", [](int i) { return 20.0 + 10.0 * (i - 2) / 15.0; }));
  // A behaviour series of larvae that neither sink nor swim.
  std::string behaviour = "C SFBSER.INP: LARVAE THAT NEITHER SINK NOR SWIM\n";
  for (int n = 0; n < 17; ++n) behaviour += "C\n";
  p.file("SFBSER.INP", behaviour +
                           "  2  86400.  0.  0.5  0.1  0  0  0.\n"
                           "  0.   0.0  0.0  0.  0.  0.5  0.5  1.\n"
                           "  1000.   0.0  0.0  0.  0.  0.5  0.5  1.\n");
}

// The wq-basin over a bed of three layers of one cohesive and one sand class (the sediment
// channel's, cards C36 to C42A), which settle, erode and move the bed surface (card C37 value 3).
void moving_sediment_bed(ExampleProject& p) {
  // Groups 6 and 7 (cohesive, sand) transported.
  change(p,
         "      0   0   0    0   0  0  0  0      0      0\n"
         "      0   0   0    0   0  0  0  0      0      0\n"
         "      1   0   0    0   0  0  0  0      0      0\n",
         "      1   0   0    0   0  0  0  0      0      0\n"
         "      1   0   0    0   0  0  0  0      0      0\n"
         "      1   0   0    0   0  0  0  0      0      0\n");
  change(p, "       0    0    0     0     0     0      0      0      0      0      0",
         "       0    1    1     0     0     0      0      0      0      0      0");
  change(p, "       0       0        0        0      0    0       0    1    0",
         "       0       0        0        0      0    0       0    3    0");
  change(p, "      1      0      0     0.0   0.4    0.5   0.2    2.0     1.5    0.0",
         "      1      0      1     0.1   0.4    0.5   0.2    2.0     1.5    0.0");
  change(p, "C39  SEDO   SEDBO   SDEN     SSG   WSEDO   SEDN  V7   TAUD   IOPT  IDEP\n",
         "C39  SEDO   SEDBO   SDEN     SSG   WSEDO   SEDN  V7   TAUD   IOPT  IDEP\n"
         "     10.0  26500.0  3.773585E-7  2.65  1.0E-5  0.0   0.0  1.0E-4   0     0\n");
  change(p, "C40  IERO  IPROP  ERATE   TAUE    TAUM    EEXP  TAUREF  PAR8\n",
         "C40  IERO  IPROP  ERATE   TAUE    TAUM    EEXP  TAUREF  PAR8\n"
         "      4     0    0.001  2.0E-5  4.0E-4   1.0   1.0E-4  0.0\n");
  change(p, "C41  SEDO   SEDBO    SDEN     SSG   DIAM    WSEDO  V7   V8   TAUD  IOPT\n",
         "C41  SEDO   SEDBO    SDEN     SSG   DIAM    WSEDO  V7   V8   TAUD  IOPT\n"
         "     5.0   53000.0  3.773585E-7  2.65  2.0E-4   -1.0   0.0  0.0  0.0    0\n");
  change(p, "C42  IEQC  IBLF   TAUC     TAUC2   THETAC  IV6  IV7  IV8  IMODE  ISHEAR  RCRIT\n",
         "C42  IEQC  IBLF   TAUC     TAUC2   THETAC  IV6  IV7  IV8  IMODE  ISHEAR  RCRIT\n"
         "      1     1    -1.0      0.0     0.0     0    0    0     4      0     2.0\n");
  change(p, "C42A IBEDLD  EXP1  EXP2   C1    C2    C3    C4   QBCONST  IBLOPT  BLPAR3\n",
         "C42A IBEDLD  EXP1  EXP2   C1    C2    C3    C4   QBCONST  IBLOPT  BLPAR3\n"
         "       1     1.5   0.0   1.0   1.0   0.0   0.0    0.0       0      0.0\n");
  // The bed load stays in the basin: no connection out of it.
  std::string connections = "C SEDBLBC.INP: NO BED-LOAD BOUNDARY CONNECTION\n";
  for (int n = 0; n < 11; ++n) connections += "C\n";
  p.file("SEDBLBC.INP", connections + "0\n");
}

const Case kToxicCases[] = {
    {"toxic_no_partition_two_level",
     "closed channel, bed moving, toxic without partition, two-level", Set::MovingBed, 1, 10, true,
     0, "", no_partition},
    {"toxic_no_partition_three_level",
     "closed channel, bed moving, toxic without partition, three-level", Set::MovingBed, 0, 10,
     true, 0, "", no_partition},
    {"toxic_carbon1_two_level",
     "closed channel, bed moving, toxic on carbon (C44 value 2 = 1) of fraction 0, two-level",
     Set::MovingBed, 1, 10, true, 0, "", carbon_partition1},
    {"toxic_carbon1_three_level",
     "closed channel, bed moving, toxic on carbon (C44 value 2 = 1) of fraction 0, three-level",
     Set::MovingBed, 0, 10, true, 0, "", carbon_partition1},
    {"toxic_carbon2_two_level",
     "closed channel, bed moving, toxic on carbon (C44 value 2 = 2) of fraction 0, two-level",
     Set::MovingBed, 1, 10, true, 0, "", carbon_partition2},
    {"toxic_carbon2_three_level",
     "closed channel, bed moving, toxic on carbon (C44 value 2 = 2) of fraction 0, three-level",
     Set::MovingBed, 0, 10, true, 0, "", carbon_partition2},
};

const Case kLarvaeCases[] = {
    {"larvae_two_level", "closed channel, bed moving, larvae, two-level", Set::MovingBed, 1, 10,
     true, 0, "", larvae},
    {"larvae_three_level", "closed channel, bed moving, larvae, three-level", Set::MovingBed, 0, 10,
     true, 0, "", larvae},
};

// The basin's option 2 keeps nitrogen, phosphorus and silica; its kinetics make and use carbon.
const Case kWqCases[] = {
    {"wq_moving_bed_two_level", "wq basin, diagenesis bed, sediment bed moving, two-level",
     Set::WqBed, 1, 30, true, 2, "water cohesive sand nitrogen phosphorus silica",
     moving_sediment_bed},
    {"wq_moving_bed_three_level", "wq basin, diagenesis bed, sediment bed moving, three-level",
     Set::WqBed, 0, 30, true, 2, "water cohesive sand nitrogen phosphorus silica",
     moving_sediment_bed},
};

const Case kThreadCases[] = {kToxicCases[0], kWqCases[0], kWqCases[1]};

class SeasonExactWriters : public ::testing::TestWithParam<Case> {};

TEST_P(SeasonExactWriters, KeepsWaterAndEveryConstituent) {
  testing::seasons::expect_season_kept(GetParam());
}

class SeasonExactWritersThreads : public ::testing::TestWithParam<Case> {};

TEST_P(SeasonExactWritersThreads, ThreadCountsGiveBitIdenticalStates) {
  testing::seasons::expect_threads_agree(GetParam());
}

std::string id_of(const ::testing::TestParamInfo<Case>& i) { return i.param.id; }

INSTANTIATE_TEST_SUITE_P(Toxic, SeasonExactWriters, ::testing::ValuesIn(kToxicCases), id_of);
INSTANTIATE_TEST_SUITE_P(Larvae, SeasonExactWriters, ::testing::ValuesIn(kLarvaeCases), id_of);
INSTANTIATE_TEST_SUITE_P(Wq, SeasonExactWriters, ::testing::ValuesIn(kWqCases), id_of);
INSTANTIATE_TEST_SUITE_P(Cases, SeasonExactWritersThreads, ::testing::ValuesIn(kThreadCases),
                         id_of);

}  // namespace
}  // namespace kova
