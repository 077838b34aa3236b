/*
 * Feeds the pages of one run into a single ScanPdf and settles the tray's count, log row and
 * status around it. Waiting pictures go first; the scanner is asked only when there are none. The
 * settings are the shared state: the document number is advanced in them before the layout is read
 * from them. The count rises page by page, ahead of the output being written, so a failed Finish
 * takes it back.
 */
#include "viewer/scan_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "viewer/log_intake.h"
#include "viewer/scan_pdf.h"
#include "viewer/scan_template.h"
#include "viewer/scan_tray.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

void PageFailed(ViewerSession& session) { session.prompter.Inform(PromptKind::Error, kScanPageFailed); }

ScanPdfLayout LayoutOf(const ViewerSession& session) {
  const Settings& s = session.rt.settings;
  ScanPdfLayout layout;
  layout.Target = ScanOutputPath(session);
  layout.Paper = s.text(S::PaperSize_Text);
  layout.Border = ScanBorder(s);
  layout.Dpi = ScanDpi(s);
  layout.Quality = JpegQualityLevel(s.text(S::Quality_Text));
  layout.Title = s.text(S::FormName_Text);
  // Without a template the stamps stay empty and the pages carry the picture alone.
  if (HasScanTemplate(s))
    layout.Stamps = TemplateStamps(session.Account, ScanTemplate(s), s.text(S::DocNumber_Text), s.text(S::FormName_Text));
  return layout;
}

// A page counts on the tray's count when it went to the tray.
void CountPage(ViewerSession& session, const std::function<void()>& pageAdded) {
  Settings& s = session.rt.settings;
  // With a template the count stands still, but the callback still runs for the page.
  if (!HasScanTemplate(s)) s.setValue(S::OutputTrayDigits_Value, s.value(S::OutputTrayDigits_Value) + 1);
  pageAdded();
}

// The log row of a scan to the tray.
void AddScanRow(ViewerSession& session, const std::string& target, int pages) {
  AddViewerRow(session.Log, JobLogRecord({"100", SystemDateTimeText(std::chrono::system_clock::now()),
                                          session.ViewerUserName, "ALL", "Output Tray/Output.pdf",
                                          std::to_string(pages), "Scan Job", "", "Completed", session.Computer,
                                          target}));
}

}  // namespace

ScanRunResult RunScan(ViewerSession& session, const PageSource& scanner, const std::function<void()>& pageAdded) {
  ScanRunResult result;
  Settings& s = session.rt.settings;
  const std::vector<std::string> pictures = ScanTrayPictures(session.Folder);
  // The number must advance before LayoutOf reads it, since a template scan's file name and stamp
  // both carry it. It is saved at once, so a run that fails later has still used it up.
  if (s.checked(S::AutoInc_Checked)) {
    s.set(S::DocNumber_Text, NextDocumentNumber(s.text(S::DocNumber_Text)));
    SaveViewerSettings(session.rt, ViewerFiles(session));
  }
  std::string failure;
  const ScanPdfLayout layout = LayoutOf(session);
  std::unique_ptr<ScanPdf> pdf = ScanPdf::Begin(layout, failure);
  if (!pdf) {
    session.Log.Status = failure;
    PageFailed(session);
    return result;
  }
  session.Log.Status = "Processing....";
  if (!pictures.empty()) {
    for (const std::string& picture : pictures) {
      if (pdf->AddPicture(picture).failed()) {
        // The picture stays in the tray: a page that failed loses nothing.
        PageFailed(session);
        continue;
      }
      CountPage(session, pageAdded);
      std::error_code ec;
      fs::remove(picture, ec);
    }
  } else {
    scan::ScanRequest request;
    request.Dpi = layout.Dpi;
    request.AutoFeed = s.checked(S::ScannerAutoFeed_Checked);
    // Remembers that the user was already told of a bad page, so a scanner failure after it brings
    // no second message.
    bool pageFailed = false;
    const scan::ScanResult scanned = scanner(request, [&](scan::RgbPicture&& page) {
      if (pdf->AddScanned(page).failed()) {
        pageFailed = true;
        PageFailed(session);
        return;
      }
      CountPage(session, pageAdded);
    });
    // A scanner failure does not end the run: the pages that came before it still go to Finish.
    if (scanned.Result.failed()) {
      session.Log.Status = scanned.Result.Failure;
      if (!pageFailed) PageFailed(session);
    }
  }
  result.Added = pdf->Added();
  const ScanPdf::Finished finished = pdf->Finish();
  result.Written = finished.Written;
  if (finished.Result.failed()) {
    // The tray did not get the pages its count was given.
    if (!HasScanTemplate(s))
      s.setValue(S::OutputTrayDigits_Value, std::max(0LL, s.value(S::OutputTrayDigits_Value) - result.Added));
    session.prompter.Inform(PromptKind::Error, finished.Result.Failure);
    session.Log.Status = finished.Result.Failure;
    return result;
  }
  // Reached when no page was added. Only the progress text is cleared, so a scanner's failure
  // stays in the status.
  if (!finished.Written) {
    if (session.Log.Status == "Processing....") session.Log.Status.clear();
    return result;
  }
  // The row carries the page count of the whole output: 2 pages scanned behind 3 are logged as 5.
  if (!HasScanTemplate(s)) AddScanRow(session, layout.Target, finished.Pages);
  WriteWholeFile(ScanInfoPath(layout.Target),
                 ScanInfoText(s.text(S::FormName_Text), session.Account, session.Computer));
  session.Log.Status.clear();
  return result;
}

}  // namespace zorv
