// The records that announce the output tray: taken from the jobs' log with
// their page count and orientation, each waiting for its action.
#include <gtest/gtest.h>

#include "test_support.h"
#include "viewer/log_intake.h"

namespace zorv::test {
namespace {

TEST(TrayRecordsTest, OnlyTheTrayItselfAnnouncesTheTrayWithItsPagesAndTurn) {
  struct Case {
    std::string record;
    bool announced;
    int pages;
    std::string orientation;
  } cases[] = {
      {"91\tt\towner\tALL\tOutput Tray/Output.pdf\t3\tInvoice\t\tStored (landscape)\tpc\t", true, 3, " -landscape "},
      {"91\tt\towner\tALL\tOutput Tray\\Output.pdf\t12\tInvoice\t\tStored (portrait)", true, 12, ""},
      {"91\tt\towner\tALL\tOutput Tray/Output.pdf\tx\tInvoice", true, 0, ""},
      {"84\tt\towner\tALL\tOutput Tray/Output.pdf (no room)\t3\tInvoice\t\tError", false, 0, ""},
      {"77\tt\towner\tALL\tTemporary Documents/Output Tray/Output.pdf\t3\t(landscape)", false, 0, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteFile(folder.file("log.txt"), "3" + c.record + "\r\n");
    ViewerLog log;
    ASSERT_TRUE(TakeInUserLog(folder.path(), log)) << c.record;
    ASSERT_EQ(log.TrayRecords.size(), c.announced ? 1u : 0u) << c.record;
    if (!c.announced) continue;
    EXPECT_EQ(log.TrayRecords[0].Pages, c.pages) << c.record;
    EXPECT_EQ(log.TrayRecords[0].Orientation, c.orientation) << c.record;
  }
}

TEST(TrayRecordsTest, RecordsReadBackAtStartActNoMore) {
  TempFolder folder;
  WriteFile(folder.file("log.txt"), "377\tt\towner\tALL\tTemporary Documents/Offer 12-12-2026 10.15.02.pdf\t2\r\n"
                                    "391\tt\towner\tALL\tOutput Tray/Output.pdf\t2\tOffer\t\tStored (portrait)\r\n"
                                    "391\tt\towner\tALL\tOutput Tray/Output.pdf\t5\tMemo\t\tStored (landscape)\r\n");
  ViewerLog log;
  ASSERT_TRUE(TakeInUserLog(folder.path(), log));
  ASSERT_EQ(log.TrayRecords.size(), 2u);
  EXPECT_EQ(log.TrayRecords[1].Pages, 5);
  EXPECT_EQ(log.TrayDocumentName, "Temporary Documents/Offer.pdf");
  ViewerLog again;
  LoadViewerLog(folder.path(), again);
  EXPECT_EQ(again.List.Rows.size(), 3u);
  EXPECT_TRUE(again.TrayRecords.empty());
  EXPECT_EQ(again.TrayDocumentName, "");
}

}  // namespace
}  // namespace zorv::test
