// The order of a print list: keys from each record's form and values.
#include "delivery/print/print_sorting.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"

namespace zorv::test {
namespace {

class PrintSorting : public CoreTest {
 protected:
  void Form(const std::string& form, const std::string& sortOn) {
    WriteFile(home.file("zorvdata/scrivanezorvform" + form + ".ini"), "[TForm1]\r\nSortOn1_Text=" + sortOn + "\r\n");
  }
  static PrintRecord Record(const std::string& form, int page) {
    PrintRecord r;
    r.Form = form;
    r.Language = "EN";
    r.Printer.Name = "cap";
    r.Pages = {page};
    return r;
  }
  static std::vector<int> FirstPages(const std::vector<PrintRecord>& list) {
    std::vector<int> pages;
    for (const PrintRecord& r : list) pages.push_back(r.Pages.at(0));
    return pages;
  }
};

TEST_F(PrintSorting, LetterCaseDoesNotCountAndEqualKeysKeepTheirOrder) {
  Form("01", "b");
  Form("02", "A");
  Form("03", "a");
  std::vector<PrintRecord> list = {Record("01", 1), Record("02", 2), Record("03", 3)};
  SortPrintRecords(rt, list, S::SortOn1_Text, 10, 11);
  EXPECT_EQ(FirstPages(list), (std::vector<int>{2, 3, 1}));
}

TEST_F(PrintSorting, KeysAreTheRecordsOwnValuesAndOnlyTheirFirstFortyCharacters) {
  Form("01", "%name%");
  WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"), "name\t0\t0\t255\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n");
  // Line p-1 holds the values of page p: slot TAB value TAB.
  const std::string same(40, 'k');
  rt.job.lists.PageVariableValues = {"1\t" + same + "z\t", "1\tB\t", "1\t" + same + "a\t", "1\ta\t"};
  std::vector<PrintRecord> list = {Record("01", 1), Record("01", 2), Record("01", 3), Record("01", 4)};
  SortPrintRecords(rt, list, S::SortOn1_Text, 10, 11);
  EXPECT_EQ(FirstPages(list), (std::vector<int>{4, 2, 1, 3}));
}

TEST_F(PrintSorting, NoSortTextLeavesTheList) {
  Form("01", "");
  std::vector<PrintRecord> list = {Record("01", 3), Record("01", 1)};
  SortPrintRecords(rt, list, S::SortOn1_Text, 10, 11);
  EXPECT_EQ(FirstPages(list), (std::vector<int>{3, 1}));
}

}  // namespace
}  // namespace zorv::test
