/*
 * Keeps the mail body's preview and source editor in step with the file that HTMLBody names, and
 * handles saving, searching and opening that file. A name loses its quotes, is mapped to a local
 * path and must exist; ShowBody then loads both panes, or falls back to default.htm with an empty
 * editor. Loading records the path, byte order mark and line end in HtmlBodyView, and SaveHtmlBody
 * relies on them to write the text back in the same form. The counters in the view rise with each
 * load, so the window knows when to draw again.
 */
#include "console/forms/html_body_editor.h"

#include <filesystem>

#include "common/text/name_helpers.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/job/variable_engine.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/settings/settings_store_files.h"

namespace zorv {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kParagraphEnd = "\xE2\x80\xA9";  // U+2029

std::string WithoutQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

// The local file a name stands for when it exists; "" otherwise.
std::string ExistingFile(const Process& rt, const std::string& name) {
  if (Trim(name).empty()) return {};
  const std::string local = LocalPath(rt, name);
  if (local.empty()) return {};
  // The name is matched to its spelling on disk before the check, as a case-sensitive file system
  // would otherwise miss a file typed in other capitals.
  const std::string found = TrueCaseFileName(local);
  std::error_code ec;
  // A folder gives "" as well, since only regular files count.
  return std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

std::string DefaultPage(const Process& rt) { return rt.folders.ProgramFolder + "default.htm"; }

void ShowInBrowser(HtmlBodyView& v, const std::string& address) {
  v.BrowserAddress = address;
  ++v.BrowserLoads;
}

void LoadEditor(const Process& rt, HtmlBodyView& v, const std::string& file) {
  const auto bytes = ReadWholeFile(file);
  if (!bytes) {
    WriteLog(rt, "The mail body " + file + " could not be read", LogDetail);
    return;
  }
  const BodyFileText body = SplitBodyFile(*bytes);
  v.EditorText = body.Text;
  v.LoadedWithBom = body.Bom;
  v.LoadedLineEnd = body.LineEnd;
  v.LoadedFrom = file;
  ++v.EditorLoads;
}

// Resets the mark and line end too, so a body first saved from an empty editor gets no mark and CR
// LF, not the form of the file shown before.
void ClearEditor(HtmlBodyView& v) {
  v.EditorText.clear();
  v.LoadedFrom.clear();
  v.LoadedWithBom = false;
  v.LoadedLineEnd = "\r\n";
  ++v.EditorLoads;
}

// Shows `file` (or default.htm when there is none).
void ShowBody(ConsoleSession& s, const std::string& file) {
  HtmlBodyView& v = s.view.Forms.Html;
  v.BodyFileExists = !file.empty();
  if (!file.empty()) {
    ShowInBrowser(v, file);
    LoadEditor(s.rt, v, file);
    return;
  }
  // With default.htm already shown nothing is loaded or cleared, so text typed into the editor
  // without a file survives further calls.
  if (v.BrowserAddress.find("default.htm") == std::string::npos) {
    ShowInBrowser(v, DefaultPage(s.rt));
    ClearEditor(v);
  }
}

// Lowers Latin, Greek and Cyrillic capitals by fixed distances: 0xC9 becomes 0xE9 and 0x401
// becomes 0x451. 0xD7 is left out because it is the multiplication sign. Each unit maps to exactly
// one unit, so a position found in folded text is valid in the original; FindInEditor depends on
// that.
char16_t Folded(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) || (c >= 0x410 && c <= 0x42F))
    return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::u16string FoldedText(std::u16string text) {
  for (char16_t& c : text) c = Folded(c);
  return text;
}

}  // namespace

BodyFileText SplitBodyFile(const std::string& bytes) {
  BodyFileText body;
  std::string_view text(bytes);
  if (text.substr(0, kBom.size()) == kBom) {
    body.Bom = true;
    text.remove_prefix(kBom.size());
  }
  const std::size_t lf = text.find('\n');
  // The first line feed decides for the whole file: "a\r\nb" gives CR LF, "a\nb" gives LF, and a
  // text without one gets CR LF. The test lf > 0 keeps a text starting with a line feed from
  // reading before its beginning.
  body.LineEnd = lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n"
                 : lf != std::string_view::npos                                  ? "\n"
                                                                                 : "\r\n";
  body.Text = std::string(text);
  return body;
}

std::string JoinBodyFile(const std::string& editorText, bool bom, const std::string& lineEnd) {
  std::string out = bom ? std::string(kBom) : std::string();
  // The three extra bytes are for the mark. A paragraph end takes three bytes and a line end at
  // most two, so replacing them never outgrows this.
  out.reserve(editorText.size() + 3);
  std::size_t from = 0;
  for (std::size_t at = editorText.find(kParagraphEnd); at != std::string::npos;
       at = editorText.find(kParagraphEnd, from)) {
    out.append(editorText, from, at - from);
    out += lineEnd;
    // For "a", U+2029, "b" the mark is found at 1 and copying resumes at 4, past its three bytes.
    from = at + kParagraphEnd.size();
  }
  out.append(editorText, from);
  return out;
}

void HtmlBodyChanged(ConsoleSession& s) {
  Process& rt = s.rt;
  // Changes made by loading or by a form switch are not user edits; SwitchToForm calls
  // ShowMailBodyHtml itself once its reads are done.
  if (!IsConsoleProcess(rt, s.job) || rt.SettingsLoading || rt.SwitchInProgress) return;
  const std::string name = ApplyVariables(rt, s.job, WithoutQuotes(rt.settings.text(S::HTMLBody_Text)), "");
  ShowBody(s, ExistingFile(rt, name));
}

void ShowMailBodyHtml(ConsoleSession& s) {
  if (!IsConsoleProcess(s.rt, s.job)) return;
  ShowBody(s, ExistingFile(s.rt, WithoutQuotes(s.rt.settings.text(S::HTMLBody_Text))));
}

void ToggleHtmlEditor(ConsoleSession& s) { s.view.Forms.Html.EditorVisible = !s.view.Forms.Html.EditorVisible; }

bool SaveHtmlBody(ConsoleSession& s, const std::string& editorText) {
  Process& rt = s.rt;
  HtmlBodyView& v = s.view.Forms.Html;
  // The file the text was loaded from wins over the setting, so the text goes back where it came
  // from even if the name was edited since.
  std::string file = v.LoadedFrom;
  if (file.empty()) {
    const std::string name = ApplyVariables(rt, s.job, WithoutQuotes(rt.settings.text(S::HTMLBody_Text)), "");
    file = Trim(name).empty() ? std::string() : LocalPath(rt, name);
  }
  // An empty name fails before any write is tried, and a failure returns before the view changes,
  // so the editor keeps its text.
  if (file.empty() || !WriteWholeFile(file, JoinBodyFile(editorText, v.LoadedWithBom, v.LoadedLineEnd))) {
    s.prompter.Inform(PromptKind::Error, "The mail body could not be saved in \"" + file + "\"");
    return false;
  }
  // From now on Save and Cancel work with this file, also when it was just created.
  v.LoadedFrom = file;
  v.BodyFileExists = true;
  ShowInBrowser(v, file);
  return true;
}

void CancelHtmlEdit(ConsoleSession& s) {
  HtmlBodyView& v = s.view.Forms.Html;
  std::string file = v.LoadedFrom;
  if (file.empty()) file = ExistingFile(s.rt, WithoutQuotes(s.rt.settings.text(S::HTMLBody_Text)));
  if (!file.empty() && FileExists(file))
    LoadEditor(s.rt, v, file);
  else
    ClearEditor(v);
}

std::optional<std::pair<int, int>> FindInEditor(const std::u16string& text, const std::u16string& word, int start,
                                                int length, bool forward) {
  std::u16string needle = word;
  while (!needle.empty() && (needle.front() == u' ' || needle.front() == u'\t')) needle.erase(0, 1);
  while (!needle.empty() && (needle.back() == u' ' || needle.back() == u'\t')) needle.pop_back();
  if (needle.empty()) return std::nullopt;
  needle = FoldedText(word);
  const std::u16string haystack = FoldedText(text);
  const int size = static_cast<int>(needle.size());
  if (forward) {
    // In "abcabc" with the first "abc" selected the search starts at 1 and finds 3, so repeating
    // it moves on instead of finding the same place. Without a selection it starts at the top, and
    // it does not wrap round at the end.
    const std::size_t from = length > 0 && start >= 0 ? static_cast<std::size_t>(start) + 1 : 0;
    const std::size_t at = haystack.find(needle, from);
    if (at == std::u16string::npos) return std::nullopt;
    return std::make_pair(static_cast<int>(at), size);
  }
  // Backwards in "abcabc" with the second "abc" selected, end is 6 and the latest start is 5 - 3 =
  // 2, so rfind gives 0 and not the selection itself.
  const int end = start + std::max(length, 0);
  // The last occurrence ending before the selection's end (or the caret).
  const int latestStart = (length > 0 ? end - 1 : end) - size;
  // A negative start cast to an unsigned type would let rfind search the whole text.
  if (latestStart < 0) return std::nullopt;
  const std::size_t at = haystack.rfind(needle, static_cast<std::size_t>(latestStart));
  if (at == std::u16string::npos) return std::nullopt;
  return std::make_pair(static_cast<int>(at), size);
}

void SearchHtmlBody(ConsoleSession& s, const std::u16string& text, const std::u16string& word, int start, int length,
                    bool forward) {
  const auto found = FindInEditor(text, word, start, length, forward);
  // A miss leaves the selection and its counter as they were.
  if (!found) return;
  HtmlBodyView& v = s.view.Forms.Html;
  v.SelectionStart = found->first;
  v.SelectionLength = found->second;
  ++v.SelectionLoads;
}

void PickHtmlBody(ConsoleSession& s) {
  FileChoice choice;
  choice.Title = "Select the HTML body file";
  choice.Filter = "HTML, Text Files (*.htm *.html *.rtf *.txt *.HTM *.HTML *.RTF *.TXT)|*.htm;*.html;*.rtf;*.txt";
  const std::string held = ExistingFile(s.rt, WithoutQuotes(s.rt.settings.text(S::HTMLBody_Text)));
  // The picker opens beside the body file in use, or in the program folder when none exists.
  choice.Folder = held.empty() ? s.rt.folders.ProgramFolder : std::filesystem::path(held).parent_path().string();
  const auto chosen = s.prompter.ChooseFile(choice);
  if (!chosen) return;
  s.rt.settings.set(S::HTMLBody_FileName, *chosen, SettingOrigin::User);
  s.rt.settings.set(S::HTMLBody_Text, *chosen, SettingOrigin::User);
}

void OpenFieldFile(ConsoleSession& s, OpenedField field) {
  TextSetting setting = S::HTMLBody_Text;
  switch (field) {
    case OpenedField::HtmlBody: setting = S::HTMLBody_Text; break;
    case OpenedField::PdfPath1: setting = S::PDFPath1_Text; break;
    case OpenedField::PdfPath2: setting = S::PDFPath2_Text; break;
    case OpenedField::PdfPath3: setting = S::PDFPath3_Text; break;
    case OpenedField::XmlPath1: setting = S::XMLPath1_Text; break;
    case OpenedField::XmlPath2: setting = S::XMLPath2_Text; break;
    case OpenedField::XmlPath3: setting = S::XMLPath3_Text; break;
  }
  std::string name = WithoutQuotes(s.rt.settings.text(setting));
  // Only the body's name has its variables filled in; the archive paths are looked up as written.
  if (field == OpenedField::HtmlBody) name = ApplyVariables(s.rt, s.job, name, "");
  const std::string file = ExistingFile(s.rt, name);
  if (!file.empty()) s.shell.Open(file);
}

}  // namespace zorv
