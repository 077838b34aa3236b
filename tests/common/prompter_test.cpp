/*
 * Checks a prompter that answers from queues instead of showing dialogs, and writes a PROMPT line
 * for each question to the given stream. A box takes a queued reply only if it offers that button,
 * and otherwise gets the default that UnansweredReply picks. File and connection dialogs draw on
 * the texts from QueueFile, save and printer questions on those from QueueAnswerText, and without
 * one they count as cancelled. The tests compare the whole stream at the end, so the order of the
 * calls matters.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "common/prompter.h"

namespace zorv {
namespace {

TEST(ScriptedPrompter, WritesEachPromptOnOneLineAndTakesTheQueuedAnswerItOffers) {
  std::ostringstream out;
  ScriptedPrompter prompter(out);
  prompter.QueueAnswer(PromptReply::Yes);
  // An information box offers no Yes: the answer waits for the question.
  EXPECT_EQ(prompter.Ask(Prompt{PromptKind::Info, "first\r\nsecond", {PromptReply::Ok}}), PromptReply::Ok);
  // This question offers Yes and uses up the queued reply. The next one finds the queue empty and
  // comes out as false.
  EXPECT_TRUE(prompter.Confirm("Cancel all current changes?"));
  EXPECT_FALSE(prompter.Confirm("Again?"));
  // The line break inside the message is written as the characters \r\n, which keeps each prompt
  // on one line.
  EXPECT_EQ(out.str(), "PROMPT info: first\\r\\nsecond\nPROMPT confirm: Cancel all current changes?\nPROMPT confirm: Again?\n");
}

TEST(ScriptedPrompter, UnansweredPromptsGetNoThenCancelThenTheirOnlyButton) {
  const struct {
    std::vector<PromptReply> buttons;
    PromptReply reply;
  } cases[] = {{{PromptReply::Yes, PromptReply::No, PromptReply::Cancel}, PromptReply::No},
               {{PromptReply::Ok, PromptReply::Cancel}, PromptReply::Cancel},
               {{PromptReply::Ok}, PromptReply::Ok},
               {{}, PromptReply::Ok}};
  // No is preferred, then Cancel. A box with neither gets Ok, and so does one with an empty button
  // list.
  for (const auto& c : cases) EXPECT_EQ(UnansweredReply(Prompt{PromptKind::Warning, "?", c.buttons}), c.reply);
}

TEST(ScriptedPrompter, FileDialogsTakeTheQueuedFilesAndCancelWithoutOne) {
  std::ostringstream out;
  ScriptedPrompter prompter(out);
  prompter.QueueFile("/h/b.bck");
  // A reply queued for a box is no file.
  prompter.QueueAnswer(PromptReply::Ok);
  const FileChoice save{"Save to:", "/h/zorvbackup", "Backup (*.BCK)|*.BCK", true, "a b.bck"};
  EXPECT_EQ(prompter.ChooseFile(save), std::optional<std::string>("/h/b.bck"));
  // The queued file is gone by now, and the Ok still waiting is not taken for one.
  EXPECT_EQ(prompter.ChooseFile(FileChoice{"Open:", "/h/", "", false, ""}), std::nullopt);
  // Folder and suggested name are joined with a slash; a folder that ends in one, with no name, is
  // shown unchanged.
  EXPECT_EQ(out.str(), "PROMPT file: Save to: /h/zorvbackup/a b.bck\nPROMPT file: Open: /h/\n");
}

TEST(ScriptedPrompter, ConnectionDialogsTakeTheQueuedTextAndCancelWithoutOne) {
  std::ostringstream out;
  ScriptedPrompter prompter(out);
  // Connection dialogs share the queue of the file dialogs, so the entry here is a connection
  // text, not a path.
  prompter.QueueFile("Driver=SQLite3;Database=/h/crm.db");
  const ConnectionChoice choice{"ODBC Connection Settings", "Driver=SQLite3;Database=/h/old.db"};
  EXPECT_EQ(prompter.EditConnection(choice), std::optional<std::string>("Driver=SQLite3;Database=/h/crm.db"));
  EXPECT_EQ(prompter.EditConnection(choice), std::nullopt);
  EXPECT_EQ(out.str(), "PROMPT connection: ODBC Connection Settings\nPROMPT connection: ODBC Connection Settings\n");
}

TEST(ScriptedPrompter, SaveAndPrinterQuestionsTakeAnsweredNamesAndCancelOtherwise) {
  std::ostringstream out;
  ScriptedPrompter prompter(out);
  const FileChoice save{"Save PDF", "/h/docs", "Adobe PDF (*.pdf)|*.pdf", true, "Invoice.pdf"};
  prompter.QueueAnswerText("/x/Invoice.pdf");
  prompter.QueueAnswerText("Offer.pdf");
  EXPECT_EQ(prompter.AskSaveName(save), std::optional<std::string>("/x/Invoice.pdf"));
  // A name alone lies in the folder the dialog shows.
  EXPECT_EQ(prompter.AskSaveName(save), std::optional<std::string>("/h/docs/Offer.pdf"));
  prompter.QueueAnswer(PromptReply::Cancel);
  prompter.QueueAnswerText("Office");
  // The name is found although the Cancel was queued before it.
  EXPECT_EQ(prompter.AskPrinter("HP4"), std::optional<std::string>("Office"));
  EXPECT_EQ(prompter.AskPrinter("HP4"), std::nullopt);
  // The Cancel went with the name-less question; none is left for a box.
  EXPECT_EQ(prompter.Ask(Prompt{PromptKind::Confirm, "?", {PromptReply::Yes, PromptReply::Cancel}}), PromptReply::Cancel);
  EXPECT_EQ(prompter.AskSaveName(save), std::nullopt);
  EXPECT_EQ(out.str(),
            "PROMPT save: /h/docs/Invoice.pdf\nPROMPT save: /h/docs/Invoice.pdf\nPROMPT printer: HP4\n"
            "PROMPT printer: HP4\nPROMPT confirm: ?\nPROMPT save: /h/docs/Invoice.pdf\n");
}

TEST(PromptReply, NamesReadBackInAnyLetterCase) {
  for (PromptReply r : {PromptReply::Ok, PromptReply::Yes, PromptReply::No, PromptReply::Cancel}) {
    // Starting from Cancel shows for Ok, Yes and No that the parser really stored its result.
    PromptReply read = PromptReply::Cancel;
    EXPECT_TRUE(ParsePromptReply(std::string(PromptReplyName(r)), read));
    EXPECT_EQ(read, r);
  }
  // Left unset, because it is looked at only after a parse that succeeded.
  PromptReply read;
  EXPECT_TRUE(ParsePromptReply("yes", read));
  EXPECT_EQ(read, PromptReply::Yes);
  EXPECT_FALSE(ParsePromptReply("maybe", read));
}

}  // namespace
}  // namespace zorv
