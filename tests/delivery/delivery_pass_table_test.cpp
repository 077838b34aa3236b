// The job delivers through the channels' pass table: each pass only when its
// list holds records, archive and print in the order the settings ask for,
// and a channel joins with one row.
#include "delivery/delivery_channels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/startup/startup.h"
#include "jobengine/job_process_fixture.h"

namespace zorv::test {
namespace {

// The channels' own table, each pass replaced by `note`, which gets the
// pass's name and the job.
using Note = std::function<PassResult(const std::string& pass, Runtime& job)>;
std::vector<DeliveryPassRow> NotingTable(Note note, std::vector<DeliveryPassRow> table = StandardDeliveryPassTable()) {
  for (DeliveryPassRow& row : table)
    row.Pass.Run = [note, pass = row.Pass.Name](Runtime& job) { return note(pass, job); };
  return table;
}

class DeliveryPassTable : public JobProcessTest {
 protected:
  std::vector<std::string> ran;
  DeliveryChannels channels{NotingTable([this](const std::string& pass, Runtime&) {
    ran.push_back(pass);
    return PassResult{};
  })};

  // The invoice run as a PostScript job.
  static std::string InvoiceRunJob() { return "%!PS-Adobe-3.0\n" + InvoiceRunPostScript(); }
  static std::string PlainJob() {
    return "%!PS-Adobe-3.0\n/Helvetica findfont 14 scalefont setfont\n72 700 moveto (Nothing in colour) show "
           "showpage\n";
  }

  void SetUp() override {
    JobProcessTest::SetUp();
    setenv("REDMON_USER", "anna", 1);
    setenv("REDMON_PORT", "ScrivaneZORVThread02", 1);
    setenv("REDMON_DOCNAME", "Invoice 4711", 1);
  }
  // A fresh job process delivering through `passes`.
  int RunJobWith(DeliveryPasses& passes, const std::string& data) {
    Runtime job;
    job.log.EchoLostRecordsToStderr = false;
    job.services.RunJob = [&passes](Runtime& j) { RunJob(j, passes); };
    return StartProgram(job, {WriteJob(data)});
  }
};

TEST_F(DeliveryPassTable, PassesRunInTheOrderTheSettingsAskFor) {
  const std::vector<std::string> archiveFirst = {"Archive pass", "Print pass", "Reduced print pass",
                                                 "User printer pass", "E-mail pass"};
  const std::vector<std::string> printFirst = {"Print pass", "Reduced print pass", "User printer pass",
                                               "Archive pass", "E-mail pass"};
  for (const bool printBeforeArchive : {false, true}) {
    SCOPED_TRACE(printBeforeArchive);
    WriteInvoiceRunSettings({{"PrintBeforeArchive.Checked", printBeforeArchive ? "1" : "0"}});
    ran.clear();
    ASSERT_EQ(RunJobWith(channels, InvoiceRunJob()), 0);
    EXPECT_EQ(ran, printBeforeArchive ? printFirst : archiveFirst);
  }
}

TEST_F(DeliveryPassTable, AFormWithoutTargetsRunsOnlyTheUserPrinters) {
  WriteInvoiceRunSettings();
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), {});
  ASSERT_EQ(RunJobWith(channels, PlainJob()), 0);
  EXPECT_EQ(ran, std::vector<std::string>{"User printer pass"});
}

// The job's PDF is cut into page files only for passes that take records:
// each record pass finds them, a job with no records makes none.
TEST_F(DeliveryPassTable, PageFilesAreCutOnlyForJobsWithRecords) {
  std::vector<std::string> seen;
  DeliveryChannels watch(NotingTable([&seen](const std::string& pass, Runtime& job) {
    std::error_code ec;
    const bool cut = std::filesystem::exists(job.job.folders.PortTempFolder + "/page_1.pdf", ec);
    seen.push_back(pass + (cut ? " with pages" : " without pages"));
    return PassResult{};
  }));
  WriteInvoiceRunSettings();
  ASSERT_EQ(RunJobWith(watch, InvoiceRunJob()), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Archive pass with pages", "Print pass with pages",
                                            "Reduced print pass with pages", "User printer pass with pages",
                                            "E-mail pass with pages"}));

  seen.clear();
  WriteSettingsIni(home.file("zorvdata/scrivanezorvform01.ini"), {});
  ASSERT_EQ(RunJobWith(watch, PlainJob()), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"User printer pass without pages"});
}

// A seventh channel is one more row: it runs in its place, and when it fails
// it fails alone, logged under its name, while the other passes deliver.
TEST_F(DeliveryPassTable, ASeventhPassJoinsWithOneRow) {
  struct Case {
    PassPlace place;
    bool printBeforeArchive;
    std::vector<std::string> order;
  } cases[] = {
      {PassPlace::Afterwards, false,
       {"Archive pass", "Print pass", "Reduced print pass", "User printer pass", "E-mail pass", "Voice pass"}},
      {PassPlace::Archive, true,
       {"Print pass", "Reduced print pass", "User printer pass", "Archive pass", "Voice pass", "E-mail pass"}},
      {PassPlace::Printing, false,
       {"Archive pass", "Print pass", "Reduced print pass", "User printer pass", "Voice pass", "E-mail pass"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order[4]);
    std::vector<DeliveryPassRow> table = StandardDeliveryPassTable();
    table.push_back({c.place, {"Voice pass", {}, {}}});
    std::vector<std::string> passes;
    DeliveryChannels seven(NotingTable(
        [&passes](const std::string& pass, Runtime&) -> PassResult {
          passes.push_back(pass);
          if (pass == "Voice pass") throw std::runtime_error("the line is busy");
          return {pass == "E-mail pass"};
        },
        table));
    WriteInvoiceRunSettings({{"PrintBeforeArchive.Checked", c.printBeforeArchive ? "1" : "0"}});
    std::filesystem::remove(home.file("zorvlog/log.txt"));
    EXPECT_EQ(RunJobWith(seven, InvoiceRunJob()), JobProcessFailed);
    EXPECT_EQ(passes, c.order);
    const std::string log = Log();
    EXPECT_NE(log.find("Voice pass stopped: the line is busy"), std::string::npos) << log;
    EXPECT_EQ(log.find("Nothing to process!"), std::string::npos) << "the e-mail pass delivered: " << log;
  }
}

// The channels the program wires: the six passes, each wanted by its list.
TEST(DeliveryPassRows, EachListWantsItsOwnPass) {
  CommandLists lists;
  lists.FaxCommandList.emplace_back();
  std::vector<std::string> wanted;
  for (const DeliveryPassRow& row : StandardDeliveryPassTable())
    if (!row.Pass.Wanted || row.Pass.Wanted(lists)) wanted.push_back(row.Pass.Name);
  EXPECT_EQ(wanted, (std::vector<std::string>{"User printer pass", "Fax pass"}));
}

}  // namespace
}  // namespace zorv::test
