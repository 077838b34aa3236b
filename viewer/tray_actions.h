// What becomes of a document that landed in the user's output tray: left
// there, a copy opened, or saved, mailed, faxed or printed as the user picks
// in the PDF Action dialog; and the tray's Clear button. An action works on
// a copy of the pages its record told of, and emptying removes those pages
// only, so pages a job appends meanwhile stay for their own record.
#pragma once

#include <string>

#include "viewer/viewer_session.h"

namespace zorv {

enum class PdfAction { None, Save, Email, Fax, Print, Preview, Multiple };

struct PdfActionChoice {
  PdfAction Action = PdfAction::None;  // None: the dialog's close box
  // The dialog's boxes, the steps of Multiple.
  bool Save = false, Email = false, Fax = false, Print = false, PrintDialog = false;
};

// The window's part in an action.
class TrayWindow {
 public:
  virtual ~TrayWindow() = default;
  // Shows the PDF Action dialog and gives the user's choice.
  virtual PdfActionChoice ShowPdfAction() = 0;
  virtual void ShowMainWindow() = 0;
};

// The pages the tray's count shows (OutputTrayDigits).
int TrayCount(const ViewerSession& session);

// A record's action: the counts, then what the user chose under "Action
// after creating PDF".
void OutputTrayAction(ViewerSession& session, const TrayRecord& record, TrayWindow& window);

// The steps of a chosen action on the tray's first `pages` pages.
void RunPdfAction(ViewerSession& session, const PdfActionChoice& choice, int pages, const std::string& orientation);

// The Clear button: empties the tray, asking first whether to save it
// unless the tray is opened or offered in the dialog anyway.
void ClearOutputTray(ViewerSession& session);

// At the end of every intake tick: a tray file that went resets the counts.
void RefreshTrayState(ViewerSession& session);

// Orientation and paper source from a tray list entry ("Tray 2 -
// Landscape (3)"): " -landscape " or " -portrait " where the entry says so,
// else `orientation`; the source's number, 0 for none.
void ApplyTrayEntry(const std::string& entry, std::string& orientation, int& tray);

// The e-mail step's job folder name: five digits and eight upper-case
// hexadecimal digits.
std::string MailJobFolderName();

// The hand-over text of a mail with `attachment` and nothing else.
std::string MapiMailText(const std::string& attachment);

}  // namespace zorv
