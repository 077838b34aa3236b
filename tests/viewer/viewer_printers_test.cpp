#include "viewer/viewer_printers.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

using Lines = std::vector<std::string>;

TEST(ViewerPrinterNames, OurOwnPrintersQueuesAndTheirClassesStayOutOtherHostsStayIn) {
  const std::vector<print::ListedDestination> cups = {
      {"HP4", "ipp://hp4/ipp", "", false, false},
      {"Scrivane ZORV", "ipp://x/", "", false, false},   // ours by name, any device
      {"MERVOLT pdf", "ipp://x/", "", false, false},
      {"office_pdf", "zorv:/OfficeClass", "", false, false},  // our port program's queue
      {"officeclass", "", "", true, false},                   // the class its device names
      {"Upstairs", "ipp://other/ipp", "", false, true},       // another host's printer
      {"Team", "", "", true, false},                          // a class of the site's own
  };
  EXPECT_EQ(ViewerPrinterNames(cups), (Lines{"HP4", "Upstairs", "Team"}));
  EXPECT_TRUE(ViewerPrinterNames({}).empty());
}

TEST(ChooseFaxPrinter, FaxWinsElseTheFirstWithTheWordFax) {
  const struct {
    Lines printers;
    std::string fax;
  } cases[] = {
      {{"HP Fax", "Fax"}, "Fax"},
      {{"FAX", "HP Fax"}, "FAX"},
      {{"Fax2", "Faxserver"}, ""},
      {{"Faxserver", "Office Fax Driver", "HP Fax"}, "Office Fax Driver"},
      {{"HP4", "Telefax", "Fax Room"}, "Telefax"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseFaxPrinter(c.printers), c.fax) << c.printers.size();
}

}  // namespace
}  // namespace zorv
