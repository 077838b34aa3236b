#include "jobengine/conversion/job_identification.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "peers/private_cupsd.h"

namespace zorv {
namespace {

TEST(JobIdentification, Titles) {
  struct Case {
    std::string name, title;
  } cases[] = {
      {"invoice 42.pdf", "invoice 42"},
      {"Quarter.docx", "Quarter"},
      {"a.pdf", "a.pdf"},          // five characters or fewer keep the extension
      {"ab.pdf", "ab"},
      {"Microsoft Word - Offer.doc", "Offer"},
      {"MICROSOFT EXCEL - Sheet 1.xlsx", "Sheet 1"},
      {"Résumé.pdf", "Résumé"},
      {"no extension", "no extension"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanJobTitle(c.name), c.title) << c.name;
}

TEST(JobIdentification, PaperTrayAndCopiesFromCups) {
  struct Paper {
    std::string media;
    std::string option;
  } papers[] = {
      {"iso_a4_210x297mm", " -sPAPERSIZE=A4"}, {"na_letter_8.5x11in", " -sPAPERSIZE=LETTER"},
      {"Letter", " -sPAPERSIZE=LETTER"},       {"na_legal_8.5x14in", " -sPAPERSIZE=LEGAL"},
      {"iso_a3_297x420mm", " -sPAPERSIZE=A3"}, {"iso_a5_148x210mm,tray-2", " -sPAPERSIZE=A5"},
      {"na_ledger_11x17in", " -sPAPERSIZE=LEDGER"}, {"tabloid", " -sPAPERSIZE=11x17"},
      {"jis_b5_182x257mm", " -sPAPERSIZE=B5"}, {"custom_10x10cm_100x100mm", " -sPAPERSIZE=A4"},
      {"", " -sPAPERSIZE=A4"},
  };
  for (const auto& p : papers) EXPECT_EQ(PaperOptionOf(PaperSizeOfMedia(p.media)), p.option) << p.media;
  EXPECT_EQ(PaperOptionOf(42), " -sPAPERSIZE=B4");
  EXPECT_EQ(PaperOptionOf(9), " -sPAPERSIZE=A4");

  struct Tray {
    std::string source;
    int tray;
  } trays[] = {{"tray-5", 5}, {"Tray7", 7}, {"manual", 4}, {"rear", 3}, {"auto", 0}, {"", 0}, {"260", 5}, {"15", 0}};
  for (const auto& t : trays) EXPECT_EQ(JobTrayOfBin(BinOfMediaSource(t.source)), t.tray) << t.source;
}

TEST(JobIdentification, JobRecordFromThePortProgram) {
  unsetenv("ZORV_JOB_COPIES");
  EXPECT_FALSE(ReadSpoolerJobRecord());
  setenv("ZORV_JOB_COPIES", "3", 1);
  setenv("ZORV_JOB_MEDIA", "na_letter_8.5x11in", 1);
  setenv("ZORV_JOB_MEDIA_SOURCE", "tray-6", 1);
  setenv("ZORV_JOB_ORIENTATION", "4", 1);
  setenv("REDMON_MACHINE", "pc17", 1);
  auto r = ReadSpoolerJobRecord();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Copies, 3);
  EXPECT_EQ(r->PaperSize, 1);
  EXPECT_EQ(r->DefaultSource, 6);
  EXPECT_TRUE(r->Landscape);
  EXPECT_EQ(r->MachineName, "pc17");
  for (const char* v : {"ZORV_JOB_COPIES", "ZORV_JOB_MEDIA", "ZORV_JOB_MEDIA_SOURCE", "ZORV_JOB_ORIENTATION", "REDMON_MACHINE"})
    unsetenv(v);
}

// Without the port program's texts the printer's description comes from
// CUPS, asked ahead or when identification needs it, with the same answer;
// the port program's texts win over an answer asked ahead.
TEST(JobIdentification, PrinterDescriptionFromThePortProgramOrCups) {
  unsetenv("ZORV_PRINTER_INFO");
  unsetenv("ZORV_PRINTER_LOCATION");
  test::PrivateCupsd cups;
  ASSERT_EQ(cups.failure(), "");
  ASSERT_TRUE(cups.AddCaptureQueue("zq"));
  ASSERT_EQ(cups.RunShell("lpadmin -p zq -D 'NOP 03 [acme]' -L 'Head office'"), 0);

  auto direct = ReadPrinterRecord("zq");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->Comment, "NOP 03 [acme]");
  EXPECT_EQ(direct->Location, "Head office");
  DescribePrinterAhead("zq");
  auto ahead = ReadPrinterRecord("zq");
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->Comment, direct->Comment);
  EXPECT_EQ(ahead->Location, direct->Location);
  // One asked ahead for another printer is not taken.
  DescribePrinterAhead("No Such Printer");
  EXPECT_TRUE(ReadPrinterRecord("zq"));
  EXPECT_FALSE(ReadPrinterRecord("No Such Printer"));

  DescribePrinterAhead("zq");
  setenv("ZORV_PRINTER_INFO", "Accounts", 1);
  auto port = ReadPrinterRecord("zq");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->Comment, "Accounts");
  EXPECT_EQ(port->Location, "");
  unsetenv("ZORV_PRINTER_INFO");
}

TEST(JobIdentification, CommentTokens) {
  struct Case {
    std::string tokens, form, language;
  } cases[] = {
      {"[ACME] 3 DE NOP", "03", "DE"},
      {"100 0 de", "01", ""},      // no form 100 or 0; a lower-case code is no language
      {"5  FR 7 EN", "07", "EN"},  // a later token overrides an earlier one
      {"XX ENG", "01", ""},
  };
  for (const auto& c : cases) {
    Runtime rt;
    rt.log.EchoLostRecordsToStderr = false;
    rt.settings.setValue(S::LogLevel_Value, 0);
    rt.job.identity.PrinterCommentTokens = c.tokens;
    ApplyPrinterCommentTokens(rt, rt.job);
    EXPECT_EQ(rt.job.identity.JobForm, c.form) << c.tokens;
    EXPECT_EQ(rt.job.CurrentLanguage, c.language) << c.tokens;
  }
}

}  // namespace
}  // namespace zorv
