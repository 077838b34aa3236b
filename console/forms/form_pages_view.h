// What the form-template pages show beyond the settings: the clip copied
// from the colours/words list and the tables' edit state, the letterhead
// previews, the HTML body's preview and editor, and the variables help.
#pragma once

#include <array>
#include <string>

namespace zorv {

// Copied from the colours/words list; kept while the console runs.
struct ColourClip {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Red = 0, Green = 0, Blue = 0;
  std::string Text;
  bool operator==(const ColourClip&) const = default;
};

struct FormTablesView {
  ColourClip Clip;
  // The colours/words list's sort column (0: as the job wrote it).
  int ColourWordsSortColumn = 0;
  // The current rows of ColorGrid and CommandGrid (-1: none).
  int CurrentVariable = 0;
  int CurrentTranslation = -1;
  // A translation row appended by a paste, left open for its replacement.
  bool TranslationOpen = false;
  // ColorGrid without its colour and region columns (Image42).
  bool CompactGrid = false;
  // Raised whenever rows of a table change, so the window reloads its model.
  int VariablesGeneration = 0;
  int TranslationsGeneration = 0;
};

inline constexpr const char* kBlankPreview = "about:blank";

// A letterhead preview pane (WB1-WB3): the file it shows, or about:blank.
struct PreviewPane {
  std::string Shown = kBlankPreview;
  // Raised at every load, so the window draws the pane again.
  int Loads = 0;
};

struct LetterheadView {
  std::array<PreviewPane, 3> Panes;
  // The active tab of PaperControl: the letterhead Rotate works on.
  int PaperTab = 0;
};

// The mail body file's preview (WebBrowser1) and source editor (HTMLEdit).
struct HtmlBodyView {
  // HTMLEdit and its bar (Panel19) shown; the preview the reverse.
  bool EditorVisible = false;
  // The preview takes MessageText's place while the body file exists.
  bool BodyFileExists = false;
  // The file the preview shows (the body file or default.htm), and a count
  // of its loads.
  std::string BrowserAddress;
  int BrowserLoads = 0;
  // The editor's text as loaded (UTF-8, without a leading byte order mark,
  // line ends as in the file) and the file it came from ("" for none).
  std::string EditorText;
  std::string LoadedFrom;
  bool LoadedWithBom = false;
  std::string LoadedLineEnd = "\r\n";
  int EditorLoads = 0;
  // The search's selection, in the editor's characters (UTF-16 units);
  // SelectionLoads rises when a search moved it.
  int SelectionStart = 0;
  int SelectionLength = 0;
  int SelectionLoads = 0;
};

// The "Form Variables" help window.
struct FormVariablesView {
  bool Visible = false;
  std::string System, User, Form;
  // Raised whenever the lists are filled again.
  int Loads = 0;
};

struct FormPagesView {
  FormTablesView Tables;
  LetterheadView Letterheads;
  HtmlBodyView Html;
  FormVariablesView Help;
  // The home page's e-invoice buttons in place of the normal bar.
  bool InvoiceHomeLayout = false;
};

}  // namespace zorv
