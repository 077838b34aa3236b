#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/startup/command_line.h"
#include "core/startup/job_sniffing.h"
#include "core/startup/port_environment.h"
#include "core/startup/startup.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(CommandLineForms, Table) {
  struct Case {
    std::vector<std::string> params;
    bool task, dataFile, uninstall, install;
  } cases[] = {
      {{}, false, false, false, false},
      {{"/var/spool/job.ps"}, false, true, false, false},
      {{"7", "EN"}, true, false, false, false},
      {{"99"}, true, false, false, false},
      {{"100"}, false, false, false, false},  // a number, but no form
      {{"0"}, false, true, false, false},     // 0 does not count as a number
      {{"/uninstall"}, false, true, true, false},
      {{"C:\\X\\/UnInstall"}, false, true, true, false},
      {{"/UNINSTALL", "x"}, false, false, false, false},
      {{"/install"}, false, true, false, true},
      {{"/INSTALL", "x"}, false, false, false, false},
      // A job's data file in a folder of that name is a job.
      {{"/srv/INSTALL/job.ps"}, false, true, false, false},
  };
  for (const auto& c : cases) {
    CommandLine line{c.params};
    std::string label = c.params.empty() ? "(none)" : c.params[0];
    EXPECT_EQ(line.IsTask(), c.task) << label;
    EXPECT_EQ(line.IsSingleDataFile(), c.dataFile) << label;
    EXPECT_EQ(line.IsUninstall(), c.uninstall) << label;
    EXPECT_EQ(line.IsInstall(), c.install) << label;
  }
}

TEST(CommandLineForms, TaskParameters) {
  CommandLine line{{"12", "FR", " ACME ", "", " bob ", "v1", "v2"}};
  auto task = ParseTaskCommandLine(line);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->Form, 12);
  EXPECT_EQ(task->Language, "FR");
  EXPECT_EQ(task->Company, "ACME");
  EXPECT_EQ(task->Computer, "");
  EXPECT_EQ(task->User, "bob");
  ASSERT_EQ(task->Variables.size(), 10u);
  EXPECT_EQ(task->Variables[0], "v1");
  EXPECT_EQ(task->Variables[9], "");
  for (const char* bad : {"fr", "XX", "E", "ENG", ""})
    EXPECT_EQ(ParseTaskCommandLine(CommandLine{{"1", bad}})->Language, "") << bad;
}

TEST(PortEnvironment, DerivedFields) {
  EXPECT_EQ(PortNumberOf("ScrivaneZORVThread07"), "07");
  EXPECT_EQ(PortNumberOf("P1"), "01");
  EXPECT_EQ(PortNumberOf(""), "01");
  EXPECT_EQ(PadJobId("42"), "00042");
  EXPECT_EQ(PadJobId("123"), "00123");
  EXPECT_EQ(PadJobId("123456"), "123456");
  EXPECT_EQ(PadJobId(""), "00000");
  EXPECT_EQ(StripDoubleBackslashes("\\\\PC-17"), "PC-17");
}

TEST(PortEnvironment, ReadsOnlyEmptyFieldsAndRejectsLongValues) {
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_MACHINE", "\\\\PC-17", 1);
  setenv("REDMON_DOCNAME", std::string(255, 'x').c_str(), 1);
  setenv("REDMON_JOB", "42", 1);
  JobIdentity job;
  job.UserName = "from earlier";
  ReadPortMonitorEnvironmentFirstPass(job);
  ReadPortMonitorEnvironmentSecondPass(job);
  EXPECT_EQ(job.UserName, "from earlier");
  EXPECT_EQ(job.MachineName, "PC-17");
  EXPECT_EQ(job.DocumentName, "");
  EXPECT_EQ(job.JobId, "42");
  for (const char* v : {"REDMON_USER", "REDMON_MACHINE", "REDMON_DOCNAME", "REDMON_JOB"}) unsetenv(v);
}

// Only the name the port program marks as routed is read as fields: a title
// that begins with a mark, from anyone, stays a title.
TEST(PortEnvironment, OnlyThePortProgramsRoutedNameIsRouted) {
  const std::string routedName = "\xFEh\xFEu\xFE" "07 NL\xFEq\xFEt\xFE" "c\xFE";
  const std::string markedTitle = "\xC3\xBEpc\xC3\xBEvictim\xC3\xBE" "01 EN\xC3\xBE\xC3\xBEt\xC3\xBE" "999\xC3\xBE";
  struct Case {
    std::string DocumentName;
    bool Routed;
    bool Expected;
  } cases[] = {
      {routedName, true, true},
      {routedName, false, false},
      {markedTitle, false, false},
      {"plain", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DocumentName);
    PortVariables v;
    v.DocumentName = c.DocumentName;
    v.Routed = c.Routed;
    std::vector<std::string> names;
    for (const std::string& e : PortVariableEntries(v)) {
      names.push_back(e.substr(0, e.find('=')));
      ASSERT_EQ(setenv(names.back().c_str(), e.substr(e.find('=') + 1).c_str(), 1), 0);
    }
    JobIdentity job;
    ReadPortMonitorEnvironmentFirstPass(job);
    EXPECT_EQ(IsPortRoutedDocumentName(job.DocumentName), c.Expected);
    // A name from anywhere else is not the port program's.
    EXPECT_FALSE(IsPortRoutedDocumentName(markedTitle + "x"));
    for (const std::string& n : names) unsetenv(n.c_str());
  }
}

TEST(RoutedDocumentName, Fields) {
  struct Case {
    std::string name;
    std::string machine, user, form, jobForm, queue, title, company;
  } cases[] = {
      {"\xFEhost1\xFEjoe\xFE" "07\xFE/q/in\xFEInvoice 7\xFE" "ACME\xFEtrailing", "host1", "joe", "07", "07", "/q/in",
       "Invoice 7", "ACME"},
      {"\xFEhost1\xFEjoe\xFE" "12FR\xFE", "host1", "joe", "12FR", "01", "", "", ""},
      {"\xFEhost1\xFEjoe\xFE" "0", "host1", "joe", "0", "01", "", "", ""},
      // As the LPD server routes: form and language with one blank between.
      {"\xFEh\xFEu\xFE" "07 NL\xFEq\xFEt\xFE" "c\xFE", "h", "u", "07 NL", "07", "q", "t", "c"},
      {"\xFEh\xFEu\xFE" "07 \xFE", "h", "u", "07 ", "07", "", "", ""},
      {"\xFEh\xFEu\xFE" " NL\xFE", "h", "u", " NL", "01", "", "", ""},
      {"\xFEh\xFEu\xFE" "100 EN\xFE", "h", "u", "100 EN", "01", "", "", ""},
      {"\xC3\xBEh\xC3\xBEu\xC3\xBE" "5", "h", "u", "5", "05", "", "", ""},  // marks that came through UTF-8
      // With raw marks, U+00FE (the letter thorn) is text of its field.
      {"\xFEh\xFE\xC3\xBEra\xFE" "3\xFEq\xFEKaup\xC3\xBEing\xFE" "c\xFE", "h", "\xC3\xBEra", "3", "03", "q",
       "Kaup\xC3\xBEing", "c"},
  };
  for (const auto& c : cases) {
    JobIdentity job;
    job.DocumentName = c.name;
    job.PortNumber = "07";
    ASSERT_TRUE(IsRoutedDocumentName(job.DocumentName));
    ReadRoutedDocumentName(job);
    EXPECT_EQ(job.MachineName, c.machine);
    EXPECT_EQ(job.UserName, c.user);
    EXPECT_EQ(job.RoutedFormField, c.form);
    EXPECT_EQ(job.JobForm, c.jobForm);
    EXPECT_EQ(job.QueueDirectory, c.queue);
    EXPECT_EQ(job.DocumentName, c.title);
    EXPECT_EQ(job.RoutedCompany, c.company);
    EXPECT_EQ(job.PortNumber, "01");
  }
  EXPECT_FALSE(IsRoutedDocumentName("Q3 report"));
}

TEST(JobSniffing, HeadKinds) {
  struct Case {
    std::string head;
    bool postScriptOrPdf;
  } cases[] = {
      {"%!PS-Adobe-3.0\r", true},
      {"\x1b%-12345X@PJL\r%!PS-Adobe-3.0", true},
      {"%PDF-1.7\r", true},
      {"garbage %PDF-1.4", false},
      {"\x1b" "E\x1b&l0O text", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPostScriptOrPdfHead(c.head), c.postScriptOrPdf) << c.head;
}

TEST(JobSniffing, HeadComments) {
  EXPECT_EQ(HeadComment("%%Title: Q3 report \r%%For: alice\r", "%%Title:"), "Q3 report");
  EXPECT_EQ(HeadComment("%%For: alice", "%%For:"), "alice");
  EXPECT_FALSE(HeadComment("%%Creator: x\r", "%%Title:"));
  std::string longTitle = "%%Title: " + std::string(400, 'a');
  EXPECT_EQ(HeadComment(longTitle, "%%Title:")->size(), 254u);  // 255 characters after the marker, trimmed
}

TEST(JobSniffing, CopiesAndHeadFromTheSpoolFile) {
  test::TempFolder folder;
  const std::string spool = folder.file("spoolfile.txt");
  {
    std::ofstream out(spool, std::ios::binary);
    out << "%!PS-Adobe-3.0\n%%Title: T\n" << std::string(2000, '%') << "\n%%BeginNonPPDFeature: NumCopies 3\n";
  }
  EXPECT_EQ(ReadPostScriptCopies(spool), 3);
  auto head = ReadJobDataHead(spool);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size(), 1024u);
  EXPECT_EQ(head->find('\n'), std::string::npos);
  EXPECT_EQ(head->substr(0, 15), "%!PS-Adobe-3.0\r");
  std::ofstream(spool, std::ios::binary) << "%%BeginNonPPDFeature: NumCopies many\n";
  EXPECT_EQ(ReadPostScriptCopies(spool), 1);
  EXPECT_EQ(ReadPostScriptCopies(folder.file("missing")), 1);
  EXPECT_FALSE(ReadJobDataHead(folder.file("missing")));
}

// The file is searched in blocks: a marker or its number may lie across the
// end of one.
TEST(JobSniffing, CopiesAcrossTheBlocksTheSpoolFileIsReadIn) {
  test::TempFolder folder;
  const std::string spool = folder.file("spoolfile.txt");
  constexpr std::size_t kBlock = kCopiesSearchBlock;
  const std::string marker = "%%BeginNonPPDFeature: NumCopies";
  struct Case {
    std::size_t beforeBlockEnd;  // where the marker starts
    std::string after;           // what follows the marker
    int copies;
  };
  const Case cases[] = {
      {1, " 7\n", 7},
      {marker.size() / 2, " 12\r\n", 12},
      {marker.size(), " 345\n", 345},
      {marker.size() + 2, " 6789\n", 6789},
      {marker.size() + 5, " 42", 42},       // the file's end
      {marker.size() + 1, "\n5\n", 1},    // nothing on the marker's line
      {marker.size() + 3, " 12345\n", 1},  // too many
  };
  for (const Case& c : cases) {
    std::ofstream(spool, std::ios::binary | std::ios::trunc)
        << std::string(kBlock - c.beforeBlockEnd - 1, 'x') << '\n' << marker << c.after;
    EXPECT_EQ(ReadPostScriptCopies(spool), c.copies) << c.beforeBlockEnd << " " << c.after;
  }
}

TEST(JobDescription, Texts) {
  JobIdentity job;
  job.DocumentName = "Q3 report";
  job.UserName = " alice ";
  job.MachineName = "\\\\PC:17";
  BuildJobDescription(job);
  EXPECT_EQ(job.JobDescription, "Q3 report from alice at __PC_17");
  EXPECT_EQ(job.JobDescriptionPlain, "Q3 report from alice at PC:17");
}

}  // namespace
}  // namespace zorv
