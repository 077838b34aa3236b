// The mail body file of a form: its preview in place of the message text,
// its source in the editor, search, Save and Cancel, and the double clicks
// that open the files named on the mail and archive pages.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "console/console_session.h"

namespace zorv {

// A body file as the editor holds it: the text without a leading byte order
// mark, and what Save needs to write the file back byte for byte (the mark,
// and the line end that stands for each of the editor's paragraph ends).
struct BodyFileText {
  std::string Text;
  bool Bom = false;
  std::string LineEnd = "\r\n";
};
BodyFileText SplitBodyFile(const std::string& bytes);
// The editor's raw text (paragraphs ended by U+2029) back as file bytes.
std::string JoinBodyFile(const std::string& editorText, bool bom, const std::string& lineEnd);

// HTMLBody edited: the file it names, variables filled in, is previewed and
// loaded into the editor; without one, default.htm is shown.
void HtmlBodyChanged(ConsoleSession& session);
// Another form or language chosen: the same for the name as written.
void ShowMailBodyHtml(ConsoleSession& session);
// "Text/HTML": the editor or the preview.
void ToggleHtmlEditor(ConsoleSession& session);
// Save: the editor's raw text written in one step to the file it was loaded
// from (else the named file). False, said, and the text kept, on failure.
bool SaveHtmlBody(ConsoleSession& session, const std::string& editorText);
// Cancel: the editor loaded again from its file, or emptied.
void CancelHtmlEdit(ConsoleSession& session);

// The next (or previous) occurrence of `word` in `text` without regard to
// case, from the selection at `start` of `length` characters (UTF-16 units,
// as the editor counts); nullopt when there is none or the word is blank.
std::optional<std::pair<int, int>> FindInEditor(const std::u16string& text, const std::u16string& word, int start,
                                                int length, bool forward);
// The search buttons and Enter in the search field: the found occurrence
// becomes the editor's selection.
void SearchHtmlBody(ConsoleSession& session, const std::u16string& text, const std::u16string& word, int start,
                    int length, bool forward);

// The picker of HTMLBody: the chosen file becomes its name.
void PickHtmlBody(ConsoleSession& session);

// The file fields opened by a double click when their file exists.
enum class OpenedField { HtmlBody, PdfPath1, PdfPath2, PdfPath3, XmlPath1, XmlPath2, XmlPath3 };
void OpenFieldFile(ConsoleSession& session, OpenedField field);

}  // namespace zorv
