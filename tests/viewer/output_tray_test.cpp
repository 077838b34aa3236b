// The output tray as the viewer acts on it: copies of the pages a record
// told of, emptying that keeps what jobs appended meanwhile, the keep rule
// after each action, and the mail hand-over of the e-mail step.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/text/text_helpers.h"
#include "jobengine/output/output_target_lock.h"
#include "tray_fixtures.h"
#include "viewer/output_tray.h"
#include "viewer/printer_animation.h"
#include "viewer/tray_actions.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// The fixture is a user's folder with the tray and document folders in it, plus a session whose
// prompts and shell calls are scripted. Pages are told apart by their width: a tray filled with
// 100, 110, 120 holds three known pages, and the widths read back show which ones were copied,
// left or lost.
class OutputTrayTest : public ::testing::Test {
 protected:
  // The prompter and the shell write to the same stream, so one text shows their calls in the
  // order they happened.
  OutputTrayTest() : prompter_(said_), shell_(said_), session_(rt_, prompter_, shell_) {
    session_.Folder = folder_.path();
    fs::create_directories(folder_.file("Output Tray"));
    fs::create_directories(folder_.file("Temporary Documents"));
    ::setenv("HOME", folder_.file("home").c_str(), 1);
    fs::create_directories(folder_.file("home"));
  }
  std::string Tray() const { return TrayPdfPath(folder_.path()); }
  void FillTray(const std::vector<int>& widths) { WriteFile(Tray(), PagesPdf(widths)); }
  // What was asked and done, and forgotten.
  // The job folders whose mail went to the mail program.
  std::vector<fs::path> ComposedJobs() {
    // Plain files beside the job folders are passed over. The order of a directory listing is
    // unspecified, so tests check that there is just one job before they use the first.
    std::vector<fs::path> jobs;
    for (const auto& entry : fs::directory_iterator(folder_.file("Temporary Documents")))
      if (entry.is_directory()) jobs.push_back(entry.path());
    return jobs;
  }
  // Reading empties the stream, so a later check sees just what was said since the previous call.
  std::string Said() {
    std::string text = said_.str();
    said_.str("");
    return text;
  }
  // The files in the user's folder beside the tray's own folders.
  std::vector<std::string> LooseFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
  }

  TempFolder folder_;
  Process rt_;
  // Members are built in this order. The prompter and the shell take said_ in their constructors,
  // and the session takes them, so none of these may move ahead of what it uses.
  std::ostringstream said_;
  ScriptedPrompter prompter_;
  ScriptedShell shell_;
  ViewerSession session_;
};

TEST_F(OutputTrayTest, ACopyHoldsTheRecordsPagesAndGoesWithItsObject) {
  FillTray({100, 110, 120, 300, 310});
  // A record of 3 pages copies the first three. A count of 0 and a count above what the tray
  // holds, here 9 of 5, both take the whole tray.
  struct Case {
    int pages;
    std::vector<int> widths;
  } cases[] = {{3, {100, 110, 120}}, {5, {100, 110, 120, 300, 310}}, {0, {100, 110, 120, 300, 310}},
               {9, {100, 110, 120, 300, 310}}};
  for (const Case& c : cases) {
    std::string failure;
    std::string path;
    {
      // The inner block ends the copy's life. Its path is kept outside so that the test can see
      // the file go with the object.
      const std::optional<TrayCopy> copy = TrayCopy::Take(folder_.path(), c.pages, failure);
      ASSERT_TRUE(copy) << failure;
      path = copy->path();
      EXPECT_EQ(PageWidths(path), c.widths) << c.pages;
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      // The copy is readable and writable by its owner alone, whatever mode the tray has.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_EQ(PageWidths(Tray()), (std::vector<int>{100, 110, 120, 300, 310}));
}

TEST_F(OutputTrayTest, EmptyingRemovesTheShownPagesAndKeepsLaterOnes) {
  // The tray before, the pages to remove, whether the file itself goes, and the pages left. A
  // count of 0, or one above the number held, empties the tray, and an emptied tray is deleted and
  // not left behind as a PDF without pages.
  struct Case {
    std::vector<int> tray;
    int pages;
    bool gone;
    std::vector<int> left;
  } cases[] = {{{100, 110, 120}, 3, true, {}},
               {{100, 110, 120, 300, 310}, 3, false, {300, 310}},
               {{100, 110, 120}, 0, true, {}},
               {{100, 110}, 5, true, {}}};
  for (const Case& c : cases) {
    FillTray(c.tray);
    ::chmod(Tray().c_str(), 0660);
    const TrayEmptied emptied = EmptyTrayPages(folder_.path(), c.pages);
    EXPECT_TRUE(emptied.Done) << emptied.Failure;
    // Held is the number of pages found before the removal and Left the number after it: 5 and 2
    // in the second case.
    EXPECT_EQ(emptied.Held, static_cast<int>(c.tray.size()));
    EXPECT_EQ(emptied.Left, static_cast<int>(c.left.size()));
    EXPECT_EQ(fs::exists(Tray()), !c.gone);
    if (!c.gone) {
      EXPECT_EQ(PageWidths(Tray()), c.left);
      struct stat st;
      ASSERT_EQ(::stat(Tray().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0660u) << "jobs append to the file as they left it";
    }
  }
  // A tray the jobs' account owns stays theirs, so that jobs go on appending.
  if (::geteuid() == 0) {
    // Changing a file's owner takes root, so this part is skipped for other users.
    FillTray({100, 110, 300});
    ASSERT_EQ(::chown(Tray().c_str(), 65534, 65534), 0);
    struct stat before;
    ASSERT_EQ(::stat(Tray().c_str(), &before), 0);
    EXPECT_TRUE(EmptyTrayPages(folder_.path(), 2).Done);
    struct stat after;
    ASSERT_EQ(::stat(Tray().c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    // The same inode shows that the remaining pages were written into the existing file. A new
    // file renamed over it would have belonged to the viewer's account.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(PageWidths(Tray()), std::vector<int>{300});
  }
  // Nothing of the work stays beside the tray.
  for (const auto& entry : fs::directory_iterator(folder_.file("Output Tray")))
    EXPECT_EQ(entry.path().filename().string().rfind(".Output.pdf.rest", 0), std::string::npos);
}

TEST_F(OutputTrayTest, AnUnfinishedAppendIsCutOffBeforeTheTrayIsCopied) {
  const std::string pdf = PagesPdf({100, 110});
  // A whole PDF followed by the beginning of an update, as if a writer had stopped in the middle
  // of its append.
  WriteFile(Tray(), pdf + "1 0 obj\n<< /Type /Catalog /Pages 9 0 R");
  // The note a writer leaves while it appends: the length before its update.
  struct stat st;
  ASSERT_EQ(::stat(Tray().c_str(), &st), 0);
  // The note holds the length to cut back to and the inode of the file it speaks of, so it is
  // written after the tray exists. The inode ties the note to this very file.
  WriteFile(folder_.file("Output Tray/.Output.pdf.append"), std::to_string(pdf.size()) + " " + std::to_string(st.st_ino));
  std::string failure;
  const std::optional<TrayCopy> copy = TrayCopy::Take(folder_.path(), 2, failure);
  ASSERT_TRUE(copy) << failure;
  EXPECT_EQ(PageWidths(copy->path()), (std::vector<int>{100, 110}));
  // The cut is made in the tray itself and not just in the copy, so the next append starts from a
  // complete PDF.
  EXPECT_EQ(ReadFile(Tray()), pdf);
}

TEST_F(OutputTrayTest, ATrayTheJobsHoldIsNotTouchedAndSaysSo) {
  FillTray({100});
  // With no waiting time the lock must be had at once, so the tray is surely held before the
  // emptying starts.
  std::optional<FileLock> job = LockOutputFile(Tray(), std::chrono::milliseconds(0));
  ASSERT_TRUE(job && job->locked());
  // The viewer's wait is bounded; a test does not sit through it.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    job->release();
  });
  const auto start = std::chrono::steady_clock::now();
  const TrayEmptied emptied = EmptyTrayPages(folder_.path(), 1);
  release.join();
  EXPECT_TRUE(emptied.Done) << emptied.Failure;
  // The job keeps its lock for 300 ms. The clock starts after the thread does, so part of that may
  // already be over, and the test asks for 250 ms. A shorter time would mean that the tray was
  // emptied in spite of the lock.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_FALSE(fs::exists(Tray()));
}

// Writers append a page at a time under the jobs' lock while the viewer
// copies and empties the pages it was told of: every page is either taken
// by the viewer or still in the tray, none twice.
TEST_F(OutputTrayTest, WritersAppendingWhileTheViewerEmptiesLoseNoPage) {
  constexpr int kWriters = 3, kPages = 12;
  std::atomic<int> finished{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int p = 0; p < kPages; ++p) {
        // Reading, adding and replacing happen under one lock. Without it, two writers could start
        // from the same pages and one page would be lost.
        const std::optional<FileLock> lock = LockOutputFile(Tray(), std::chrono::seconds(30));
        ASSERT_TRUE(lock && lock->locked());
        std::vector<int> widths = PageWidths(Tray());
        // The width names the page: writer 0 uses 100 to 111, writer 1 uses 200 to 211 and writer
        // 2 uses 300 to 311, so no two pages look alike.
        widths.push_back(100 + w * 100 + p);
        // The new file is written aside and renamed, so the tray's name leads to either the old or
        // the new complete PDF. This also gives the tray a new inode with each append.
        const std::string next = Tray() + ".new";
        WriteFile(next, PagesPdf(widths));
        fs::rename(next, Tray());
      }
      ++finished;
    });
  }
  std::vector<int> taken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
    // This is read before the tray is looked at. If the writers were done by then, a missing tray
    // means that no page is left. Read afterwards, it could miss a page appended between the two
    // looks.
    const bool last = finished.load() == kWriters;
    if (!fs::exists(Tray())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      // A record tells of some of the pages; more come behind them.
      std::string failure;
      const std::optional<TrayCopy> copy = TrayCopy::Take(folder_.path(), 1 + round % 4, failure);
      ASSERT_TRUE(copy) << failure;
      // The number actually copied is removed, not the number asked for, since the tray may have
      // held fewer. Pages appended after the copy lie behind these and stay for a later round.
      const TrayEmptied emptied = EmptyTrayPages(folder_.path(), copy->Pages());
      ASSERT_TRUE(emptied.Done) << emptied.Failure;
      for (int width : PageWidths(copy->path())) taken.push_back(width);
    }
    if (last && !fs::exists(Tray())) break;
  }
  for (std::thread& t : writers) t.join();
  // Writers interleave as they please, so the order of the pages says nothing. Sorted, the list
  // must equal the expected one, and a lost or doubled page breaks that.
  std::sort(taken.begin(), taken.end());
  std::vector<int> expected;
  for (int w = 0; w < kWriters; ++w)
    for (int p = 0; p < kPages; ++p) expected.push_back(100 + w * 100 + p);
  EXPECT_EQ(taken, expected);
}

TEST(TrayLedgerTest, RecordsWrittenBeforeARemovalCountWithoutItsPages) {
  TrayLedger ledger;
  // With no removal noted, a record's count is taken as it stands.
  EXPECT_EQ(ledger.PagesOf(3), 3);
  // 3 of 7 pages went: the records of 5 and 7 pages stand for 2 and 4.
  ledger.Note(3, 7);
  EXPECT_EQ(ledger.PagesOf(5), 2);
  // This call also changes the ledger. A record of 7 equals the number held at the removal, so it
  // is the last one written before it, and the next record of 6 stays 6 instead of becoming 3.
  EXPECT_EQ(ledger.PagesOf(7), 4);
  // After the last of them, counts are the tray's own again.
  EXPECT_EQ(ledger.PagesOf(6), 6);
  ledger.Note(6, 6);
  // The six pages that went were the whole tray. Taking six from two would give a negative count,
  // so the record stands for pages put there afterwards.
  EXPECT_EQ(ledger.PagesOf(2), 2);
}

TEST(TrayDocumentPathTest, ARecordsNameIsUsedOnlyInsideTheUsersFolder) {
  TempFolder folder;
  const std::string fallback = folder.path() + "/Temporary Documents/Output.pdf";
  // Backslashes are read as separators. A name with parent steps, an absolute path, an empty name
  // and a bare folder do not name a document inside the user's folder, and the default document is
  // used in their place.
  const std::pair<std::string, std::string> cases[] = {
      {"Temporary Documents/Invoice 4711.pdf", folder.path() + "/Temporary Documents/Invoice 4711.pdf"},
      {"Temporary Documents\\Offer.pdf", folder.path() + "/Temporary Documents/Offer.pdf"},
      {"Temporary Documents\\..\\..\\x 1 2.pdf", fallback},
      {"../x.pdf", fallback},
      {"/etc/x.pdf", fallback},
      {"", fallback},
      {"Temporary Documents/", fallback}};
  for (const auto& [name, path] : cases) EXPECT_EQ(TrayDocumentPath(folder.path(), name), path) << name;
}

TEST(TrayEntryTest, ATrayListEntryGivesTheTurnAndTheSource) {
  // The list entry, the orientation option before the call, then the option and the tray number
  // expected after it. An entry without an orientation word leaves the option alone. The number
  // comes from the last brackets, so "(Paper) Tray (260)" gives 260, and brackets without a number
  // give 0.
  struct Case {
    std::string entry, orientation;
    std::string turn;
    int tray;
  } cases[] = {{"Tray 2 - Landscape (3)", "", " -landscape ", 3},
               {"Upper - Portrait (1)", " -landscape ", " -portrait ", 1},
               {"Lower (2)", " -landscape ", " -landscape ", 2},
               {"Automatic - Landscape (x)", "", " -landscape ", 0},
               {"", "", "", 0},
               {"(Paper) Tray (260)", "", "", 260}};
  for (const Case& c : cases) {
    std::string orientation = c.orientation;
    // Starting at -1 shows that a result of 0 was really written by the call.
    int tray = -1;
    ApplyTrayEntry(c.entry, orientation, tray);
    EXPECT_EQ(orientation, c.turn) << c.entry;
    EXPECT_EQ(tray, c.tray) << c.entry;
  }
}

TEST(MailHandOverTest, TheJobFolderIsFiveDigitsAndEightHexDigitsAndTheTextNamesTheAttachment) {
  // The name differs from call to call, so a number of them are tried.
  for (int i = 0; i < 50; ++i) {
    const std::string name = MailJobFolderName();
    ASSERT_EQ(name.size(), 13u) << name;
    EXPECT_EQ(name.substr(0, 5).find_first_not_of("0123456789"), std::string::npos) << name;
    // Decimal digits are hex digits too, so checking the whole name covers the last eight
    // characters, which must be upper case.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
  }
  EXPECT_EQ(MapiMailText("Offer.pdf"), "[too]\r\n[subject]\r\n[attach]\r\nOffer.pdf\r\n[store]");
}

TEST(PrinterAnimationTest, ThePictureStepsAlongItsSlantRoundingHalvesToEven) {
  // Left grows while Top shrinks, so the picture moves right and upwards. The place depends on the
  // step alone, and 15 is answered as well although the counter below goes back to 0 after 10.
  const std::pair<int, AnimationPlace> cases[] = {
      {0, {87, 107}}, {1, {88, 105}}, {5, {90, 99}}, {6, {91, 97}}, {10, {93, 90}}, {15, {96, 81}}};
  for (const auto& [step, place] : cases) {
    EXPECT_EQ(AnimationPlaceAt(step).Left, place.Left) << step;
    EXPECT_EQ(AnimationPlaceAt(step).Top, place.Top) << step;
  }
  int step = 0;
  std::vector<int> steps;
  for (int i = 0; i < 12; ++i) steps.push_back(step = NextAnimationStep(step));
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
}

// Each action with each keep setting: what the user is asked and whether
// the tray's pages stay.
TEST_F(OutputTrayTest, EveryActionEndsWithTheKeepRuleOrEmptiesTheTray) {
  // Each case gives the action, whether keeping is allowed in the settings, the queued replies,
  // whether the tray survives, and the prompts in order. Cancelling a dialog is played by queueing
  // no name for it. After a cancelled print the tray goes without the keep question even though
  // keeping is allowed.
  struct Case {
    const char* name;
    PdfActionChoice choice;
    bool keepAllowed;
    std::vector<PromptReply> answers;
    bool kept;
    std::string asked;
  } cases[] = {
      {"closed", {}, false, {}, false, ""},
      {"closed, kept", {}, true, {PromptReply::Yes}, true, "PROMPT info: Keep current PDF to append to?\n"},
      {"closed, not kept", {}, true, {PromptReply::No}, false, "PROMPT info: Keep current PDF to append to?\n"},
      {"save cancelled", {PdfAction::Save}, true, {PromptReply::Yes}, true,
       "PROMPT save: HOME/Invoice.pdf\nPROMPT info: Keep current PDF to append to?\n"},
      {"save cancelled, not kept", {PdfAction::Save}, false, {}, false, "PROMPT save: HOME/Invoice.pdf\n"},
      {"print cancelled", {PdfAction::Print}, true, {}, false, "PROMPT printer: QUEUE\n"},
      {"mail cancelled", {PdfAction::Email}, true, {PromptReply::Yes}, true,
       "PROMPT save: MAIL/Invoice.pdf\nPROMPT info: Keep current PDF to append to?\n"},
      {"several, nothing ticked", {PdfAction::Multiple}, true, {PromptReply::No}, false,
       "PROMPT info: Keep current PDF to append to?\n"},
  };
  for (const Case& c : cases) {
    FillTray({100, 110});
    // The name of the last document is what the save and mail dialogs propose, here Invoice.pdf
    // without its folder.
    session_.Log.TrayDocumentName = "Temporary Documents/Invoice.pdf";
    rt_.settings.setChecked(S::KeepDocument_Checked, c.keepAllowed);
    for (PromptReply reply : c.answers) prompter_.QueueAnswer(reply);
    RunPdfAction(session_, c.choice, 2, "");
    std::string said = Said();
    // Where the dialogs start: the home folder, the mail job's own folder, the default queue.
    ReplaceAllExact(said, folder_.file("home"), "HOME");
    // The job folder's name is new each time but has 13 characters, so the path and that many more
    // are replaced by a fixed word.
    const std::size_t mail = said.find(folder_.file("MapiMail/"));
    if (mail != std::string::npos) said.replace(mail, folder_.file("MapiMail/").size() + 13, "MAIL");
    // The proposed printer depends on the machine the test runs on, so that line is replaced as a
    // whole.
    if (said.rfind("PROMPT printer: ", 0) == 0) said = "PROMPT printer: QUEUE\n" + said.substr(said.find('\n') + 1);
    EXPECT_EQ(said, c.asked) << c.name;
    EXPECT_EQ(fs::exists(Tray()), c.kept) << c.name;
    if (!c.kept) {
      EXPECT_EQ(session_.Log.TrayDocumentName, "") << c.name;
    }
    // A cancelled mail must take its job folder with it, so MapiMail is either absent or empty.
    EXPECT_TRUE(!fs::exists(folder_.file("MapiMail")) || fs::is_empty(folder_.file("MapiMail"))) << c.name;
    EXPECT_TRUE(LooseFiles().empty()) << c.name;
  }
}

TEST_F(OutputTrayTest, SaveAsksBeforeOverwritingAndNoAsksForAnotherName) {
  FillTray({100, 110, 120});
  session_.Log.TrayDocumentName = "Temporary Documents/Invoice.pdf";
  const std::string taken = folder_.file("home/Invoice.pdf"), other = folder_.file("home/Other.pdf");
  WriteFile(taken, "mine");
  prompter_.QueueAnswerText(taken);
  prompter_.QueueAnswer(PromptReply::No);
  // A bare name is completed with the proposed folder and the pdf extension, which gives Other.pdf
  // in the home folder.
  prompter_.QueueAnswerText("Other");
  RunPdfAction(session_, {PdfAction::Save}, 3, "");
  // The prompt log shows line breaks as the characters backslash, r and n, so one prompt stays on
  // one line. After No the dialog opens again with the same proposal.
  EXPECT_EQ(Said(), "PROMPT save: " + taken + "\nPROMPT warning: File already exists!\\r\\nOverwrite?\nPROMPT save: " +
                        taken + "\n");
  EXPECT_EQ(ReadFile(taken), "mine");
  EXPECT_EQ(PageWidths(other), (std::vector<int>{100, 110, 120}));
  EXPECT_FALSE(fs::exists(Tray()));
  EXPECT_EQ(TrayCount(session_), 0);
  // The next save starts where this one ended.
  EXPECT_EQ(rt_.settings.text(S::SavePDF_InitialDir), folder_.file("home"));

  FillTray({100});
  prompter_.QueueAnswerText(taken);
  prompter_.QueueAnswer(PromptReply::Yes);
  RunPdfAction(session_, {PdfAction::Save}, 1, "");
  EXPECT_EQ(PageWidths(taken), (std::vector<int>{100}));
}

TEST_F(OutputTrayTest, SaveAndMailTogetherAttachTheSavedNameInANewJobFolder) {
  FillTray({100, 110});
  session_.Log.TrayDocumentName = "Temporary Documents/Invoice.pdf";
  rt_.settings.setChecked(S::KeepDocument_Checked, false);
  // With Multiple, the ticked flags decide what is done, here saving and then mailing.
  PdfActionChoice choice{PdfAction::Multiple};
  choice.Save = choice.Email = true;
  prompter_.QueueAnswerText(folder_.file("home/Offer"));
  RunPdfAction(session_, choice, 2, "");
  // The hand-over goes on to the mail program at once, its attachment kept
  // in Temporary Documents under the job folder's name.
  const std::vector<fs::path> jobs = ComposedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].filename().string().size(), 13u);
  const std::string said = Said();
  // The compose call follows the save prompt directly, so the mail does not ask for a name of its
  // own. It takes Offer, the name just saved under, and not the proposed Invoice.
  EXPECT_EQ(said.rfind("PROMPT save: " + folder_.file("home/Invoice.pdf") + "\nSHELL compose ", 0), 0u) << said;
  EXPECT_NE(said.find("--attach " + (jobs[0] / "Offer.pdf").string()), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(folder_.file("MapiMail")));
  EXPECT_EQ(PageWidths((jobs[0] / "Offer.pdf").string()), (std::vector<int>{100, 110}));
  EXPECT_EQ(PageWidths(folder_.file("home/Offer.pdf")), (std::vector<int>{100, 110}));
  // The final keep rule emptied the tray.
  EXPECT_FALSE(fs::exists(Tray()));
}

TEST_F(OutputTrayTest, AMailAttachmentNamedWithAPathStillLandsInItsJobFolder) {
  FillTray({100});
  // The parent steps would lead out of the job folder. Just the last part of the name is used for
  // the attachment.
  prompter_.QueueAnswerText("../../../Escaped.pdf");
  RunPdfAction(session_, {PdfAction::Email}, 1, "");
  const std::vector<fs::path> jobs = ComposedJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(fs::exists(jobs[0] / "Escaped.pdf"));
  EXPECT_FALSE(fs::exists(folder_.file("Escaped.pdf")));
  EXPECT_FALSE(fs::exists(Tray()));
}

TEST_F(OutputTrayTest, TheClearButtonAsksUnlessTheTrayIsOfferedAnyway) {
  // Sel2 and Sel4 clear without a question. With Sel1 and Sel3 the answer decides: No clears,
  // Cancel keeps the tray, and Yes followed by a cancelled save dialog keeps it as well, since
  // nothing was saved.
  struct Case {
    BoolSetting selection;
    std::vector<PromptReply> answers;
    bool gone;
    std::string asked;
  } cases[] = {
      {S::Sel4_Checked, {}, true, ""},
      {S::Sel2_Checked, {}, true, ""},
      {S::Sel1_Checked, {PromptReply::No}, true, "PROMPT confirm: Save the contents of the Output Tray\\r\\nto PDF before clearing the Output Tray?\n"},
      {S::Sel3_Checked, {PromptReply::Cancel}, false, "PROMPT confirm: Save the contents of the Output Tray\\r\\nto PDF before clearing the Output Tray?\n"},
      {S::Sel1_Checked, {PromptReply::Yes}, false,
       "PROMPT confirm: Save the contents of the Output Tray\\r\\nto PDF before clearing the Output Tray?\nPROMPT save: "
       "HOME/Output.pdf\n"},
  };
  for (const Case& c : cases) {
    FillTray({100, 110});
    // The page count is a setting apart from the file, so it is set along with the tray.
    rt_.settings.setValue(S::OutputTrayDigits_Value, 2);
    // The four selections are separate settings, so the one left from the previous case is
    // switched off first.
    for (BoolSetting sel : {S::Sel1_Checked, S::Sel2_Checked, S::Sel3_Checked, S::Sel4_Checked})
      rt_.settings.setChecked(sel, false);
    rt_.settings.setChecked(c.selection, true);
    for (PromptReply reply : c.answers) prompter_.QueueAnswer(reply);
    ClearOutputTray(session_);
    std::string said = Said();
    ReplaceAllExact(said, folder_.file("home"), "HOME");
    EXPECT_EQ(said, c.asked);
    EXPECT_EQ(fs::exists(Tray()), !c.gone);
    EXPECT_EQ(TrayCount(session_), c.gone ? 0 : 2);
  }
  // Yes with a name saves the pages shown, then empties the tray.
  FillTray({100, 110, 300});
  // The last case left the count at 2 while the tray now holds 3 pages, as if a job had appended
  // one not yet counted. The two counted pages are saved and removed, and the third stays.
  prompter_.QueueAnswer(PromptReply::Yes);
  prompter_.QueueAnswerText(folder_.file("home/Kept.pdf"));
  ClearOutputTray(session_);
  EXPECT_EQ(PageWidths(folder_.file("home/Kept.pdf")), (std::vector<int>{100, 110}));
  EXPECT_EQ(PageWidths(Tray()), std::vector<int>{300});
  EXPECT_EQ(TrayCount(session_), 1);
}

}  // namespace
}  // namespace zorv::test

namespace zorv::test {
namespace {

TEST_F(OutputTrayTest, APrintCupsRefusesSaysWhyInTheStatusAndStillEmptiesTheTray) {
  // The folder is empty, so the server name points to a socket that does not exist and the print
  // request fails without touching a real queue.
  TempFolder nowhere;
  const char* before = std::getenv("CUPS_SERVER");
  // The value is copied now because the pointer from getenv may no longer be valid after setenv.
  // Later the pointer is just tested for null.
  const std::string kept = before ? before : "";
  ::setenv("CUPS_SERVER", nowhere.file("no-scheduler").c_str(), 1);
  FillTray({100});
  prompter_.QueueAnswerText("Office");
  RunPdfAction(session_, {PdfAction::Print}, 1, "");
  // The environment belongs to the whole process, so the variable gets its old value back, or is
  // removed again if there was none.
  if (before) ::setenv("CUPS_SERVER", kept.c_str(), 1);
  else ::unsetenv("CUPS_SERVER");
  EXPECT_FALSE(session_.Log.Status.empty());
  // A failed print is told in the status and does not hold the tray back: its pages are removed as
  // after a successful one.
  EXPECT_FALSE(fs::exists(Tray()));
}

}  // namespace
}  // namespace zorv::test
