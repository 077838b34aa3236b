// A stage that fails is logged with row 84 and the job still comes to its
// end; a failing delivery pass leaves the other passes to run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "core/startup/startup.h"
#include "core/tool_test_fixture.h"
#include "job_process_fixture.h"
#include "jobengine/job_pipeline.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// The main log rows with the given code, split into their fields.
Rows RowsOf(const std::string& log, const std::string& code) {
  Rows rows;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with("3" + code + "\t")) continue;
    std::vector<std::string> fields;
    std::istringstream row(line.substr(1));
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Passes that note which ran, throw in the one named failing and take a
// record in the one named taking.
class FailingPasses final : public DeliveryPasses {
 public:
  FailingPasses(std::string failing, std::string taking) : failing_(std::move(failing)), taking_(std::move(taking)) {}
  mutable std::vector<std::string> Ran;

  std::vector<DeliveryPass> PassesInOrder(const Runtime&) const override {
    const std::pair<const char*, const char*> names[] = {
        {"Archive pass", "archive"},           {"Print pass", "print"}, {"Reduced print pass", "reduced print"},
        {"User printer pass", "user printers"}, {"E-mail pass", "e-mail"}, {"Fax pass", "fax"}};
    std::vector<DeliveryPass> passes;
    for (const auto& [stage, pass] : names)
      passes.push_back({stage, {}, [this, pass = std::string(pass)](Runtime&) { return Run(pass); }});
    return passes;
  }

 private:
  PassResult Run(const std::string& pass) const {
    Ran.push_back(pass);
    if (pass == failing_) throw std::runtime_error("the " + pass + " server went away");
    return {pass == taking_};
  }
  std::string failing_, taking_;
};

using PassGuard = test::ToolRuntimeTest;

TEST_F(PassGuard, AFailingPassLeavesTheOthersToRun) {
  const struct {
    const char *failing, *taking;
    bool delivered;
    const char* row;
  } cases[] = {
      {"archive", "e-mail", true, "Archive pass stopped: the archive server went away"},
      {"print", "archive", true, "Print pass stopped: the print server went away"},
      {"user printers", "fax", true, "User printer pass stopped: the user printers server went away"},
      {"e-mail", "", false, "E-mail pass stopped: the e-mail server went away"},
      {"fax", "", false, "Fax pass stopped: the fax server went away"},
  };
  CommandLists& lists = rt.job.lists;
  lists.ArchiveCommandList.emplace_back();
  lists.PrintCommandList.emplace_back();
  lists.ReducedPrintCommandList.emplace_back();
  lists.EmailCommandList.emplace_back();
  lists.FaxCommandList.emplace_back();
  rt.job.identity.UserName = "alice";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    fs::remove(Home("zorvlog/log.txt"));
    FailingPasses passes(c.failing, c.taking);
    EXPECT_EQ(RunDeliveryPasses(rt, passes), c.delivered);
    EXPECT_EQ(passes.Ran,
              (std::vector<std::string>{"archive", "print", "reduced print", "user printers", "e-mail", "fax"}));
    const Rows errors = RowsOf(LogText(), "84");
    ASSERT_EQ(errors.size(), 1u) << LogText();
    EXPECT_EQ(errors[0][2], "alice");
    EXPECT_EQ(errors[0][4], c.row);
    EXPECT_EQ(errors[0][8], "Error");
  }
}

using StageGuard = test::JobProcessTest;

// A job whose page text cannot be written: the text extraction throws in the
// middle of the document analysis. Traced, the extractor writes its records
// into the port folder, where a folder stands in the way.
TEST_F(StageGuard, TextExtractionThatThrowsEndsTheJobWithRow84) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "P01", 1);
  test::WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"LogLevel.Value", "5"}, {"Debugging.Checked", "1"}});
  const std::string records = home.file("zorvtemp/P01/temp.xml");
  test::WriteFile(records + "/in the way", "");

  const int exitCode = StartProgram(rt, {WriteJob("%!PS-Adobe-3.0\n/Helvetica findfont 20 scalefont setfont\n"
                                                "72 700 moveto (Invoice) show showpage\n")});
  const std::string log = Log();
  const Rows errors = RowsOf(log, "84");
  ASSERT_EQ(errors.size(), 1u) << log;
  EXPECT_TRUE(errors[0][4].starts_with("Document analysis stopped: ")) << errors[0][4];
  // Nothing is delivered from a document that was not analysed, and the job
  // ends as every job does.
  EXPECT_TRUE(RowsOf(log, "91").empty());
  EXPECT_TRUE(passes.Ran.empty());
  const std::size_t row = log.find("384\t");
  const std::size_t end = log.find(std::string(109, '_'));
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_LT(row, end);
  EXPECT_NE(exitCode, 0);
}

}  // namespace
}  // namespace zorv
