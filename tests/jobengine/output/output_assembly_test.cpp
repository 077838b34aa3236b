#include "jobengine/output/output_assembly.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/output_folder_lock.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/startup/branding.h"
#include "jobengine/analysis/page_orientations.h"
#include "output_fixture.h"
#include "platform/pdf/incremental_append.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

class Assembly : public test::OutputTest {
 protected:
  // A request for `pages` numbered pages into a fresh target, without
  // security.
  OutputRequest Request(const std::string& source) {
    OutputRequest r;
    r.SourcePdf = CopyOf(source, Home("work/source.pdf"));
    r.TargetPath = Home("out/target.pdf");
    fs::create_directories(Home("out"));
    r.AllowPrint = r.AllowCopy = r.AllowAdd = r.AllowChange = true;
    return r;
  }
  std::string Letterhead(const std::string& name) { return CopyOf(name, Home("lh/" + name)); }
  std::string Attachment(const std::string& fixture, const std::string& name) {
    return CopyOf(fixture, JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvAttachments), name));
  }
  std::vector<std::string> Pages(const std::string& pdf, const std::string& password = "") {
    return test::PageTexts(pdf, password);
  }
  // The working files the assembly leaves behind (there should be none).
  std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(rt.job.folders.PortTempFolder)) names.push_back(e.path().filename());
    return names;
  }
};

TEST_F(Assembly, LetterheadsGoOnTheirPages) {
  struct Case {
    const char* name;
    const char* source;
    const char* first;
    const char* following;
    const char* last;
    // Per page: the letterhead marks it carries.
    std::vector<std::vector<std::string>> marks;
  };
  const Case cases[] = {
      {"one page, first and last", "one.pdf", "lhfirst.pdf", "", "lhlast.pdf", {{"LHLAST"}}},
      {"one page, first only", "one.pdf", "lhfirst.pdf", "", "", {{"LHFIRST"}}},
      {"one page, follow-on only", "one.pdf", "", "lhnext.pdf", "", {{}}},
      {"first and follow-on", "three.pdf", "lhfirst.pdf", "lhnext.pdf", "", {{"LHFIRST"}, {"LHNEXT"}, {"LHNEXT"}}},
      {"first only", "three.pdf", "lhfirst.pdf", "", "", {{"LHFIRST"}, {}, {}}},
      {"follow-on only", "three.pdf", "", "lhnext.pdf", "", {{}, {"LHNEXT"}, {"LHNEXT"}}},
      {"the same file for both", "three.pdf", "lhfirst.pdf", "lhfirst.pdf", "", {{"LHFIRST"}, {"LHFIRST"}, {"LHFIRST"}}},
      {"all three", "three.pdf", "lhfirst.pdf", "lhnext.pdf", "lhlast.pdf", {{"LHFIRST"}, {"LHNEXT"}, {"LHLAST"}}},
      // A last-page letterhead naming the follow-on file in other letters is no letterhead of its own.
      {"last equals follow-on", "three.pdf", "lhfirst.pdf", "lhnext.pdf", "LHNEXT.pdf",
       {{"LHFIRST"}, {"LHNEXT"}, {"LHNEXT"}}},
      {"last only", "two.pdf", "", "", "lhlast.pdf", {{}, {"LHLAST"}}},
      {"a letterhead of two pages gives its first", "two.pdf", "lhmulti.pdf", "lhmulti.pdf", "",
       {{"LHMULTIA"}, {"LHMULTIA"}}},
      {"missing letterhead files", "two.pdf", "nofirst.pdf", "nonext.pdf", "", {{}, {}}},
  };
  const std::vector<std::string> all = {"LHFIRST", "LHNEXT", "LHLAST", "LHOTHER", "LHMULTIA", "LHMULTIB"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputRequest r = Request(c.source);
    auto lh = [&](const char* name) -> std::string {
      if (!*name) return "";
      if (std::string(name).rfind("no", 0) == 0) return Home("lh/" + std::string(name));
      return Letterhead(name);
    };
    r.FirstPageLetterhead = lh(c.first);
    r.FollowingPagesLetterhead = lh(c.following);
    r.LastPageLetterhead = lh(c.last);
    if (std::string(c.last) == "LHNEXT.pdf") Letterhead("lhnext.pdf");
    ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
    const std::vector<std::string> pages = Pages(r.TargetPath);
    ASSERT_EQ(pages.size(), c.marks.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1)), std::string::npos) << pages[p];
      for (const std::string& mark : all) {
        const bool wanted = std::find(c.marks[p].begin(), c.marks[p].end(), mark) != c.marks[p].end();
        EXPECT_EQ(pages[p].find(mark) != std::string::npos, wanted) << "page " << p + 1 << ": " << pages[p];
      }
    }
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    fs::remove_all(Home("lh"));
  }
}

// Windows administrators name files without regard to letter case.
TEST_F(Assembly, ALetterheadNamedInOtherLettersIsFound) {
  OutputRequest r = Request("one.pdf");
  Letterhead("lhfirst.pdf");
  r.FirstPageLetterhead = Home("LH/LHFirst.PDF");
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_NE(Pages(r.TargetPath).at(0).find("LHFIRST"), std::string::npos);
}

TEST_F(Assembly, BackgroundLiesUnderThePageAndStampOverIt) {
  for (const char* mode : {"background", "stamp"}) {
    rt.settings.setChecked(S::LHBG_Checked, std::string(mode) == "background");
    OutputRequest r = Request("one.pdf");
    r.FirstPageLetterhead = Letterhead("lhfirst.pdf");
    ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
    // Raw text follows the drawing order: what lies under comes first.
    const std::string page = Pages(r.TargetPath).at(0);
    const bool under = page.find("LHFIRST") < page.find("Page 1");
    EXPECT_EQ(under, std::string(mode) == "background") << mode << ": " << page;
  }
}

TEST_F(Assembly, StoreModesPlaceTheNewPages) {
  struct Case {
    int storeMode;
    bool targetExists;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {0, true, {"Page 1", "Page 2"}},
      {1, true, {"Old 1", "Page 1", "Page 2"}},
      {2, true, {"Page 1", "Page 2", "Old 1"}},
      {1, false, {"Page 1", "Page 2"}},
      {2, false, {"Page 1", "Page 2"}},
      {7, true, {"Page 1", "Page 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "store mode " << c.storeMode << (c.targetExists ? ", target exists" : ""));
    OutputRequest r = Request("two.pdf");
    fs::remove(r.TargetPath);
    if (c.targetExists) CopyOf("old.pdf", r.TargetPath);
    r.StoreMode = c.storeMode;
    ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
    EXPECT_EQ(Pages(r.TargetPath), c.pages);
  }
}

// A plain append writes only the new pages behind the target's own bytes;
// an append a killed writer left unfinished is cut off by the next one; an
// append with security is written whole.
TEST_F(Assembly, APlainAppendAddsBehindTheTargetsBytes) {
  OutputRequest r = Request("two.pdf");
  r.StoreMode = 1;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  const std::string first = test::ReadFile(r.TargetPath);
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  const std::string second = test::ReadFile(r.TargetPath);
  EXPECT_EQ(second.compare(0, first.size(), first), 0) << "the target was rewritten";
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Page 1", "Page 2", "Page 1", "Page 2"}));
  EXPECT_EQ(rt.job.OutputPageCount, 4);
  EXPECT_EQ(rt.job.SecurityOptions, "allow AllFeatures");
  EXPECT_NE(test::ProgramOutput({"pdfinfo", r.TargetPath}).find("Creator:         " + rt.brand.DisplayName),
            std::string::npos);

  // Killed in the middle of its update: the next writer cuts it off first.
  struct stat st {};
  ASSERT_EQ(::stat(r.TargetPath.c_str(), &st), 0);
  test::WriteFile(pdf::AppendNotePath(r.TargetPath), std::to_string(second.size()) + " " + std::to_string(st.st_ino));
  {
    std::ofstream cut(r.TargetPath, std::ios::binary | std::ios::app);
    cut << "\n40 0 obj\n<< /Type /Pages /Kids [ 41 0";
  }
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::ReadFile(r.TargetPath).compare(0, second.size(), second), 0);
  EXPECT_EQ(Pages(r.TargetPath).size(), 6u);
  EXPECT_NE(test::ProgramOutput({"qpdf", "--check", r.TargetPath}).find("No syntax or stream encoding errors"),
            std::string::npos);

  OutputRequest secured = r;
  secured.AllowChange = false;
  secured.OwnerPassword = "owner1";
  ASSERT_TRUE(ProcessSingle(rt, rt.job, secured));
  EXPECT_EQ(test::EncryptionSummary(r.TargetPath, "owner1").substr(0, 5), "R = 2");
  EXPECT_EQ(Pages(r.TargetPath).size(), 8u);
  EXPECT_TRUE(Leftovers().empty());
}

// A target to append to that is no PDF would refuse every later job: it is
// kept beside under a name of its own and the pages start a new target.
TEST_F(Assembly, AnUnreadableTargetIsSetAsideAndStartedAgain) {
  OutputRequest r = Request("two.pdf");
  test::WriteFile(r.TargetPath, "not a pdf");
  r.StoreMode = 1;
  EXPECT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::PageTexts(r.TargetPath), (std::vector<std::string>{"Page 1", "Page 2"}));
  const fs::path target(r.TargetPath);
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(target.parent_path()))
    if (e.path().filename().string().starts_with(target.stem().string() + ".damaged-")) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::ReadFile(aside[0]), "not a pdf");
  EXPECT_TRUE(LogHas("was damaged: it was moved aside as \"" + aside[0] + "\""));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Assembly, AMissingSourceWritesNothing) {
  OutputRequest r = Request("two.pdf");
  r.SourcePdf = Home("work/none.pdf");
  EXPECT_FALSE(ProcessSingle(rt, rt.job, r));
  EXPECT_FALSE(fs::exists(r.TargetPath));
}

TEST_F(Assembly, AttachmentsGoBehindOrInFront) {
  const std::string after = Attachment("attach.pdf", "terms.pdf");
  const std::string before = Attachment("cover.pdf", "cover appendbefore.pdf");
  test::WriteFile(before.substr(0, before.size() - 4) + ".xml", "<x/>");
  Attachment("old.pdf", "separate.pdf");
  test::WriteFile(Home("elsewhere/secret.pdf"), test::ReadFile(Fixture("old.pdf")));

  OutputRequest r = Request("two.pdf");
  // Markers, a bare name found in the attachment folder, quotes, a file outside the allowed folders.
  r.ExtraAttachments = "terms(a).pdf\r\n\"" + before + "\"\r\nseparate(s).pdf\r\n" + Home("elsewhere/secret.pdf");
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Cover 1", "Page 1", "Page 2", "Attached 1"}));
  EXPECT_TRUE(rt.job.AttachmentsMerged);
  EXPECT_EQ(rt.job.OutputPageCount, 4);
  EXPECT_TRUE(LogHas("Attach as separate document " + JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvAttachments), "separate.pdf")));
  EXPECT_TRUE(LogHas("Attachment refused, outside the allowed folders: " + Home("elsewhere/secret.pdf")));
  // A front attachment with an XML companion is used up.
  EXPECT_FALSE(fs::exists(before));
  EXPECT_TRUE(fs::exists(after));

  r = Request("one.pdf");
  r.ExtraAttachments = "separate(s).pdf";
  r.AppendSeparate = true;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Page 1", "Old 1"}));

  r = Request("one.pdf");
  r.ExtraAttachments = "terms.pdf\r\nseparate.pdf";
  r.AttachmentsOnly = true;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Attached 1", "Old 1"}));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Assembly, AttachmentsThatCannotBeJoinedStaySeparate) {
  const std::string broken = JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvAttachments), "broken.pdf");
  test::WriteFile(broken, "garbage\n");
  OutputRequest r = Request("two.pdf");
  r.ExtraAttachments = broken;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_FALSE(rt.job.AttachmentsMerged);
  EXPECT_NE(rt.job.UnmergedAttachments.find(broken), std::string::npos);
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Page 1", "Page 2"}));
}

TEST_F(Assembly, DocumentInformation) {
  OutputRequest r = Request("one.pdf");
  r.DocTitle = "Invoice for %username%";
  r.DocAuthor = "Ann\r\nInfoKey: Title";
  r.DocSubject = "  ";
  r.DocKeywords = "k1, k2";
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  std::map<std::string, std::string> info;
  std::istringstream lines(test::ProgramOutput({"pdfinfo", r.TargetPath}));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) info[line.substr(0, colon)] = Trim(line.substr(colon + 1));
  }
  EXPECT_EQ(info["Title"], "Invoice for demo");
  EXPECT_EQ(info["Author"], "Ann InfoKey: Title");  // a line end in a value starts no key
  EXPECT_EQ(info.count("Subject"), 0u);
  EXPECT_EQ(info["Keywords"], "k1, k2");
  EXPECT_EQ(info["Creator"], "Scrivane ZORV\u00AE - " + BuildNumberText(""));
  EXPECT_EQ(info["Producer"], "Scrivane ZORV\u00AE - " + BuildNumberText(""));

  EXPECT_EQ(DocumentInfoText(rt, "T", "", "", ""),
            "InfoKey: Creator\r\nInfoValue: Scrivane ZORV\u00AE - " + BuildNumberText("") +
                "\r\nInfoKey: Producer\r\nInfoValue: Scrivane ZORV\u00AE - " + BuildNumberText("") +
                "\r\nInfoKey: Title\r\nInfoValue: T\r\n\r\n");
}

TEST_F(Assembly, SecurityAsTheSettingsAsk) {
  struct Case {
    const char* name;
    const char* encryption;
    const char* open;
    const char* owner;
    const char* defaultOwner;
    bool print, copy, add, change;
    // "R = 2 ..." revision, or "not encrypted"; the password that opens it.
    const char* revision;
    const char* opensWith;
    std::vector<std::string> allowed, refused;
  };
  const Case cases[] = {
      {"128 bits, printing only", "128 Bit Encryption", "user1", "owner1", "", true, false, false, false, "R = 3", "user1",
       {"print high resolution: allowed"}, {"extract for any purpose: allowed", "modify anything: allowed"}},
      {"40 bits, copying only", "40 Bit Encryption", "", "owner1", "", false, true, false, false, "R = 2", "",
       {"extract for any purpose: allowed"}, {"print high resolution: allowed", "modify anything: allowed"}},
      {"all permissions drop the passwords", "128 Bit Encryption", "user1", "owner1", "", true, true, true, true,
       "not encrypted", "", {}, {}},
      {"nothing asked", "128 Bit Encryption", "", "", "", false, false, false, false, "not encrypted", "", {}, {}},
      {"the default owner password alone", "128 Bit Encryption", "", "", "dflt", false, false, false, false, "R = 3", "",
       {}, {"print high resolution: allowed"}},
      {"open equal to owner", "128 Bit Encryption", "same", "same", "dflt", true, false, false, false, "R = 3", "same",
       {"print high resolution: allowed"}, {}},
      {"open, owner and default all equal", "128 Bit Encryption", "dflt", "dflt", "dflt", false, false, false, false,
       "R = 3", "", {}, {}},
      {"an open password alone still protects", "40 Bit Encryption", "solo", "", "", false, false, false, false, "R = 2",
       "solo", {}, {"print high resolution: allowed"}},
      {"change allows everything", "128 Bit Encryption", "u", "o", "", false, false, false, true, "R = 3", "u",
       {"print high resolution: allowed", "modify anything: allowed", "extract for any purpose: allowed"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt.settings.set(S::DefaultOwnerPassword_Text, c.defaultOwner);
    OutputRequest r = Request("two.pdf");
    r.EncryptionText = c.encryption;
    r.OpenPassword = c.open;
    r.OwnerPassword = c.owner;
    r.AllowPrint = c.print;
    r.AllowCopy = c.copy;
    r.AllowAdd = c.add;
    r.AllowChange = c.change;
    ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
    std::string details;
    const std::string summary = test::EncryptionSummary(r.TargetPath, c.opensWith, &details);
    EXPECT_EQ(summary.substr(0, std::string(c.revision).size()), c.revision) << summary << "\n" << details;
    EXPECT_EQ(test::QpdfPageCount(r.TargetPath, c.opensWith), 2);
    EXPECT_EQ(Pages(r.TargetPath, c.opensWith).size(), 2u);
    if (*c.opensWith) {
      EXPECT_EQ(test::QpdfPageCount(r.TargetPath, "wrong"), -1);
    }
    for (const std::string& line : c.allowed) EXPECT_NE(details.find(line), std::string::npos) << line << "\n" << details;
    for (const std::string& line : c.refused) EXPECT_EQ(details.find(line), std::string::npos) << line << "\n" << details;
  }
  // The default owner password reads the target when new pages are appended.
  rt.settings.set(S::DefaultOwnerPassword_Text, "dflt");
  OutputRequest r = Request("two.pdf");
  fs::remove(r.TargetPath);
  r.AllowPrint = r.AllowCopy = r.AllowAdd = r.AllowChange = false;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  r.SourcePdf = CopyOf("one.pdf", Home("work/source.pdf"));
  r.StoreMode = 1;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Page 1", "Page 2", "Page 1"}));
  EXPECT_EQ(test::EncryptionSummary(r.TargetPath, "").substr(0, 5), "R = 2");  // no "128": 40 bits
  // A target it cannot read keeps its pages; the new ones are not claimed as stored.
  rt.settings.set(S::DefaultOwnerPassword_Text, "other");
  const std::string before = test::ReadFile(r.TargetPath);
  EXPECT_FALSE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::ReadFile(r.TargetPath), before);
}

TEST_F(Assembly, SigningLeavesTheOutputOpen) {
  rt.settings.setValue(S::EmailSigning_Tag, 1);
  OutputRequest r = Request("one.pdf");
  r.OpenPassword = "user1";
  r.OwnerPassword = "owner1";
  r.AllowPrint = r.AllowCopy = r.AllowAdd = r.AllowChange = false;
  r.HonourSigning = true;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::EncryptionSummary(r.TargetPath, ""), "not encrypted");
  EXPECT_EQ(rt.job.SecurityOptions, "allow AllFeatures");
}

// The ranges as "2-3R": pages, then how they are turned.
std::vector<std::string> RangeTexts(const std::vector<pdf::PageRange>& ranges) {
  std::vector<std::string> texts;
  for (const pdf::PageRange& range : ranges) {
    std::string text = std::to_string(range.From.n);
    if (range.To.n > range.From.n) text += "-" + std::to_string(range.To.n);
    if (range.turn == pdf::Turn::Right) text += "R";
    else if (range.turn == pdf::Turn::Left) text += "L";
    else if (range.turn == pdf::Turn::Down) text += "D";
    else if (range.turn != pdf::Turn::None) text += "?";
    texts.push_back(text);
  }
  return texts;
}

TEST_F(Assembly, PageOrientationsTurnWhatIsNotUpright) {
  const std::string mixed = Fixture("mixed.pdf");
  EXPECT_EQ(RangeTexts(PageOrientationRanges(rt, mixed, true)), (std::vector<std::string>{"1", "2-3R"}));
  EXPECT_EQ(RangeTexts(PageOrientationRanges(rt, mixed, false)), (std::vector<std::string>{"1R", "2-3"}));
  EXPECT_TRUE(PageOrientationRanges(rt, Fixture("two.pdf"), true).empty());
  EXPECT_TRUE(PageOrientationRanges(rt, Home("none.pdf"), true).empty());
}

TEST_F(Assembly, FaxGatewayTargetsAreTurnedToPortrait) {
  rt.settings.set(S::T37EmailAddressTo_Text, "gateway@T37.example");
  rt.job.identity.JobOrientation = "LANDSCAPE";
  OutputRequest r = Request("landscape.pdf");
  r.TargetPath = Home("out/0301234@t37.example.pdf");
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::PageRotations(r.TargetPath), (std::vector<int>{90, 90}));

  // Another domain keeps the turning the caller asked for (none here).
  r = Request("landscape.pdf");
  r.TargetPath = Home("out/0301234@other.example.pdf");
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::PageRotations(r.TargetPath), (std::vector<int>{0, 0}));

  // A portrait job turns landscape pages when asked to.
  rt.job.identity.JobOrientation = "PORTRAIT";
  r = Request("mixed.pdf");
  r.RotationMode = 1;
  ASSERT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(test::PageRotations(r.TargetPath), (std::vector<int>{0, 90, 90}));
}

TEST_F(Assembly, ATargetHeldTooLongIsNotWritten) {
  OutputRequest r = Request("two.pdf");
  CopyOf("old.pdf", r.TargetPath);
  r.StoreMode = 1;
  r.LockedTargetWait = std::chrono::milliseconds(300);
  {
    // As the client viewer holds it.
    FileLock held = LockOutputFolder(Home("out"), FileLock::Mode::Exclusive, 0);
    ASSERT_TRUE(held.locked());
    EXPECT_FALSE(ProcessSingle(rt, rt.job, r));
  }
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Old 1"}));
  EXPECT_TRUE(LogHas(" - File \"" + r.TargetPath + "\" is locked, closing will continue processing"));
  EXPECT_TRUE(LogHas("9Adobe Reader - [target.pdf]"));
  EXPECT_TRUE(LogHas(" - File \"" + r.TargetPath + "\" is still locked, it was not written"));
  EXPECT_TRUE(Leftovers().empty());
  // Once free, the same request goes through.
  EXPECT_TRUE(ProcessSingle(rt, rt.job, r));
  EXPECT_EQ(Pages(r.TargetPath), (std::vector<std::string>{"Old 1", "Page 1", "Page 2"}));
}

}  // namespace
}  // namespace zorv
