// The internal-flow list and the shared inflow, internal-flow and hydrology files of the
// CE-QUAL-ICM and RCA linkage: the list order with the dump cell, sources split into inflows
// and outflows, the channel blocks, record sizes, many sources and many layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icm_fixture.hpp"

namespace kova::testing {
namespace {

using linkage::append_inflows;
using linkage::append_internal_flows;
using linkage::TimeLine;

class Intflow : public IcmTest {};

TEST_F(Intflow, FlowMapListsEveryBlockInOrderWithTheDumpCell) {
  IcmSetup s;
  s.nchan = 2;
  make_icm(s);
  // Link 1 has only a third cell; link 2 a second and a third.
  CHAN_V2(2) = 2;
  CHANJ2(2) = 1;
  CHAN_V1(2) = 3;
  CHANJ3(2) = 1;
  CHAN_V3(2) = 1;
  CHANJ1(2) = 1;
  linkage::write_flow_map(7, 8);
  EXPECT_EQ(out("flwmap.inp"),
            "         7         8         2         1\n"    // source from the dump cell
            "         3         1         7         8\n"    // structure to the dump cell
            "         1         1         3         1\n"    // pair
            "         2         1         1         1\n"    // link 2, second cell (block 4)
            "         3         1         1         1\n"    // link 1, third cell (block 5)
            "         3         1         1         1\n");  // link 2, third cell
  EXPECT_EQ(NINTFL, 6);
  const auto list = linkage::internal_flow_list(7, 8);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[3].block, 4);
  EXPECT_EQ(list[3].item, 2);
  EXPECT_EQ(list[4].block, 5);
  EXPECT_EQ(list[4].item, 1);

  // The period end recounts the same rows: block 4 of link 2 carries its second-cell flow.
  set_period(1);
  CHANLPFB(2) = 4.0f;
  CHANLPFA(2) = 8.0f;
  append_internal_flows(1.5f, false, TimeLine::PeriodEnd);
  EXPECT_EQ(NINTFL, 6);
  EXPECT_FLOAT_EQ(QINTFL(4, 1), 4.0f * 0.25f);
  EXPECT_FLOAT_EQ(QINTFL(5, 2), 2.0f * 0.75f);
  EXPECT_FLOAT_EQ(QINTFL(6, 2), 8.0f * 0.75f);
}

TEST_F(Intflow, AnOutflowSourceGoesToItsRowNotToTheInflows) {
  make_icm();
  set_period(1);
  QSV4(1) = 0;  // no series: the constant part alone
  QSIJBAL(1, 1) = -2.0f;
  QSIJBAL(2, 1) = 0.0f;
  append_inflows(1.5f);
  append_internal_flows(1.5f, true, TimeLine::PeriodEnd);
  EXPECT_EQ(out("INFLOW.DAT"), "    1.500000      0.0000\n");
  EXPECT_EQ(QINTFL(1, 1), -2.0f);
  EXPECT_EQ(QINTFL(1, 2), 0.0f);
  // A pair moves its flow in its withdrawal layer only; the structure its layer flows.
  EXPECT_EQ(QINTFL(3, 1), 0.75f);
  EXPECT_EQ(QINTFL(3, 2), 0.0f);
  EXPECT_EQ(QINTFL(2, 1), 0.375f);
  EXPECT_EQ(out("INTFLW.ASC"),
            "\n TIME IN DAYS AT END OF AVERAGING PERIOD =     1.500000\n\n"
            " NQINTFL,QINTFL \n\n"
            "    1    -0.200000E+01   0.000000E+00\n"
            "    2     0.375000E+00   0.125000E+00\n"
            "    3     0.750000E+00   0.000000E+00\n"
            "    4     0.500000E+00   0.150000E+01\n");
}

TEST_F(Intflow, TheMiddleOfThePeriodStampsTheRcaTwin) {
  make_icm();
  set_period(1);
  append_internal_flows(1.25f, true, TimeLine::PeriodMiddle);
  const std::string head = " TIME IN DAYS AT MIDDLE OF AVERAGING PERIOD =     1.250000\n\n N";
  EXPECT_EQ(out("INTFLW.ASC").substr(0, head.size()), head);
}

TEST_F(Intflow, AWithdrawalLayerOutsideTheColumnKeepsARowOfZeros) {
  make_icm();
  set_period(1);
  WRJUP(1) = 3;
  append_internal_flows(1.5f, false, TimeLine::PeriodEnd);
  EXPECT_EQ(NINTFL, 4);
  for (i32 k = 1; k <= KCDIM; ++k) EXPECT_EQ(QINTFL(3, k), 0.0f);
}

TEST_F(Intflow, FourteenSourcesTakeTwoInflowLines) {
  IcmSetup s;
  s.nsources = 14;
  make_icm(s);
  set_period(1);
  for (i32 n = 1; n <= NQSIJ; ++n) {
    QSV4(n) = 0;
    QSIJBAL(1, n) = static_cast<f32>(n);
    QSIJBAL(2, n) = 0.5f;
  }
  append_inflows(2.0f);
  const auto rows = lines_of(out("INFLOW.DAT"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 12u * 14u);
  EXPECT_EQ(rows[0].substr(0, 24), "    2.000000      1.5000");
  EXPECT_EQ(rows[1], "   14.500000");  // the 14th inflow in the time's F12.6
}

TEST_F(Intflow, NoSourceWritesHeadersAndTheTimeAlone) {
  IcmSetup s;
  s.nsources = 0;
  make_icm(s);
  set_period(1);
  linkage::write_inflow_locations("INFLWIJ.DAT");
  EXPECT_EQ(out("INFLWIJ.DAT"),
            " LOCATION OF INFLOWS \n\n INFLOW #   ROW INDEX   COLUMN INDEX \n\n");
  append_inflows(1.5f);
  EXPECT_EQ(out("INFLOW.DAT"), "    1.500000\n");
  linkage::write_flow_map(9, 9);
  EXPECT_EQ(lines_of(out("flwmap.inp"))[0], "         3         1         9         9");
}

TEST_F(Intflow, TheTableRecordHoldsEveryRowAndLayerSlot) {
  // KC 3 and NQCELLDIM 10: four layer slots of ten rows, 160 bytes.
  IcmSetup s;
  s.kc = 3;
  s.layers = {0.25f, 0.25f, 0.5f};
  s.nsources = 3;
  s.nstruct = 3;
  s.npairs = 2;
  s.nchan = 1;
  make_icm(s);
  ASSERT_EQ(NQCELLDIM, 10);
  set_period(1);
  append_internal_flows(1.5f, false, TimeLine::PeriodEnd);
  append_internal_flows(1.5f, false, TimeLine::PeriodEnd);
  const std::string bytes = out("intflw.inp");
  ASSERT_EQ(bytes.size(), 2u * (160u + 8u));
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xa0\0\0\0", 4));
  EXPECT_EQ(bytes.substr(164, 4), std::string("\xa0\0\0\0", 4));
  const auto rec = records("intflw.inp")[0];
  EXPECT_EQ(NINTFL, 9);                                       // the link has no second cell
  EXPECT_FLOAT_EQ(rec[3 + 0], 0.375f);                        // structure 1, layer 1
  EXPECT_FLOAT_EQ(rec[10 + 3], 0.125f);                       // structure 1, layer 2
  EXPECT_FLOAT_EQ(rec[20 + 8], 2.0f * 0.5f);                  // the link's third cell, layer 3
  for (int r = 0; r < 10; ++r) EXPECT_EQ(rec[30 + r], 0.0f);  // slot KC + 1
}

TEST_F(Intflow, HydrologyRecordsAndTwinRows) {
  make_icm();
  set_period(1);
  linkage::append_hydrology(1.5f, true);
  const auto rec = records("hydrlgy.inp");
  ASSERT_EQ(rec.size(), 4u);
  EXPECT_EQ(rec[0], (std::vector<f32>{1.5f}));
  EXPECT_EQ(rec[1], (std::vector<f32>{0.125f, 0.0f, 0.0f}));
  EXPECT_EQ(rec[3], (std::vector<f32>{0.0f, 0.03125f, 0.0f}));
  const auto rows = lines_of(out("HYDRLGY.ASC"));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[6],
            "    3    2    1  0.000000E+00  0.000000E+00  0.156250E-01  0.312500E-01"
            "  0.000000E+00");
}

TEST_F(Intflow, AFileThatCannotBeResetStopsTheRun) {
  make_icm();
  linkage::reset_file("intflw.inp");  // none there: nothing to do
  std::filesystem::create_directories("#output/INFLOW.DAT/held");
  EXPECT_EXIT(KOVA_CONSOLE_TO_STDERR(linkage::reset_file("INFLOW.DAT")),
              ::testing::ExitedWithCode(1), "CANNOT DELETE OUTPUT FILE: #output/INFLOW.DAT");
}

}  // namespace
}  // namespace kova::testing
