/*
 * Finds the coloured texts of a rendered label that stand for barcodes, and draws the barcodes as
 * a stamp over a PDF. The two steps meet in job.BarcodeCommandList: detection refills it by
 * matching text colours to the variable definitions, and stamping reads it, so a label's barcodes
 * appear only when detection ran first. Stamping draws on a separate temporary PDF, overlays that
 * on the target and copies the result back over it. An unreadable label or a PdfError from the
 * overlay is logged, not passed to the caller.
 */
#include "jobengine/output/barcode_stamping.h"

#include <cmath>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/job/command_record_text.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_tools.h"
#include "jobengine/analysis/page_text_records.h"
#include "platform/barcode/barcode_drawing.h"
#include "platform/barcode/barcode_symbologies.h"
#include "platform/canvas/pdf_canvas.h"
#include "platform/pdf/page_geometry.h"
#include "platform/pdftext/text_module.h"

namespace zorv {
namespace {

// Resolution of the barcode pages; page size and regions must both be converted with it, or the
// barcodes shift against the text they mark.
constexpr double kDpi = 300;

double NumberOr(std::string_view text, double fallback) {
  return IsInteger(text) ? static_cast<double>(ToIntDef(text, 0)) : fallback;
}

// Page sizes come in 72 units per inch, text positions in 108. An A4 width of 595 gives 595 * 300
// / 72 = 2479 pixels, and a text position of 54 gives 150.
long Pixels(double value, double unitsPerInch) { return std::lround(value * kDpi / unitsPerInch); }

bool HasDestination(const std::vector<BarcodeCommand>& list, std::string_view a, std::string_view b) {
  for (const BarcodeCommand& c : list)
    if (c.Destination == a || c.Destination == b) return true;
  return false;
}

std::string ListText(const std::vector<BarcodeCommand>& list) {
  std::string text;
  for (const BarcodeCommand& c : list) text += RecordText(c) + "\r\n";
  return text;
}

// The first page's box in pixels, turned when the page is shown turned; A4
// and one page when the document cannot be measured.
void FirstPageSize(const Process& rt, const std::string& pdf, long& width, long& height, int& pageCount) {
  double w = 595, h = 842;
  pageCount = 1;
  try {
    const auto pages = pdf::PageGeometries({pdf, ""});
    if (!pages.empty()) {
      w = pages.front().Width;
      h = pages.front().Height;
      if (pages.front().Rotate == 90 || pages.front().Rotate == 270) std::swap(w, h);
      pageCount = static_cast<int>(pages.size());
    }
  } catch (const pdf::PdfError& e) {
    // The stamp below fails on the same document and says so too.
    WriteLog(rt, std::string("Page size not read: ") + e.what(), LogDebug5);
  }
  width = Pixels(w, 72);
  height = Pixels(h, 72);
}

}  // namespace

// For "bar:code128:2:80:rb:0" the destination is "bar" and the definition "code128:2:80:rb:0". The
// type needs a colon after it, so "bar:code128" is refused, as is an empty type in "bar::2".
std::optional<BarcodeDefinitionParts> SplitBarcodeDefinition(std::string_view prefix) {
  std::string rest = ToLower(prefix);
  if (rest.empty()) return std::nullopt;
  BarcodeDefinitionParts parts;
  parts.Destination = SplitFirst(rest, ":");
  const std::size_t colon = rest.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  if (!barcode::IsAcceptedBarcodeType(rest.substr(0, colon))) return std::nullopt;
  parts.Definition = rest;
  return parts;
}

BarcodeDrawing BarcodeDrawingOf(std::string_view definition) {
  std::string rest(definition);
  BarcodeDrawing d;
  d.Type = SplitFirst(rest, ":");
  d.Width = NumberOr(SplitFirst(rest, ":"), 4);
  d.Height = NumberOr(SplitFirst(rest, ":"), 100);
  // The fourth field may be either alignment or rotation. "code128:2:80:90" turns by 90 and keeps
  // alignment "lb"; "code128:2:80:rb:90" sets "rb" and takes the rotation from the fifth field. An
  // empty fourth field keeps "lb" too.
  const std::string fourth = SplitFirst(rest, ":");
  if (IsInteger(fourth)) {
    d.Rotation = NumberOr(fourth, 0);
  } else {
    if (!fourth.empty()) d.Alignment = fourth;
    d.Rotation = NumberOr(SplitFirst(rest, ":"), 0);
  }
  return d;
}

void DetectBarcodeCommands(const Process& rt, JobState& job, const std::string& labelPdf) {
  // Cleared before reading, so a label whose text cannot be read leaves an empty list, not the
  // commands of an earlier one.
  job.BarcodeCommandList.clear();
  std::vector<pdftext::PageRecords> pages;
  try {
    pages = pdftext::LoadedText().ExtractTextRecords(labelPdf, "", nullptr, 0);
  } catch (const std::exception& e) {
    WriteLog(rt, std::string("No text read from the label: ") + e.what(), LogDebug5);
    return;
  }
  // Slot 0 is not used. With no definitions the size minus one is -1 and the loop below does not
  // run.
  const int slots = std::min<int>(kFormVariables, static_cast<int>(job.VariableDefinitions.size()) - 1);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const pdftext::TextRecord& r : pages[p]) {
      if (r.Red == 0 && r.Green == 0 && r.Blue == 0) continue;  // black text is never a barcode
      // Red is the lowest byte, as in the definitions' Colour: pure red gives 255, pure blue 255 *
      // 65536 = 16711680.
      const long key = r.Red + 256L * r.Green + 65536L * r.Blue;
      for (int n = 1; n <= slots; ++n) {
        const VariableDefinition& def = job.VariableDefinitions[n];
        if (def.Colour != key) continue;
        auto parts = SplitBarcodeDefinition(def.BarcodePrefix);
        // A definition of the right colour without a usable barcode prefix does not end the
        // search; a later variable of the same colour can still match. The first usable one wins.
        if (!parts) continue;
        // The barcode encodes the captured value, not the coloured text, which only gives the
        // place. A slot beyond the captured values gives an empty value.
        const std::string value = static_cast<std::size_t>(n) < job.CapturedVariables.size() ? job.CapturedVariables[n] : "";
        job.BarcodeCommandList.push_back({parts->Destination, static_cast<int>(p) + 1, r.Left, r.Top, r.Right,
                                          r.Bottom, def.Name, parts->Definition, value});
        break;
      }
    }
  }
}

void StampBarcodes(const Process& rt, JobState& job, const std::string& pdf, int kind) {
  const bool main = kind == BarcodeMainDocument;
  const char* kindText = main ? "MAINDOC" : "LABEL";
  WriteLog(rt, kindText, LogDebug5);
  // "bar" is meant for both kinds of document. Returning here leaves the list untouched for a
  // later call with the other kind.
  if (!HasDestination(job.BarcodeCommandList, "bar", main ? "barmain" : "barlabel")) {
    WriteLog(rt, std::string(main ? "no labels for main doc " : "no labels for extra doc ") +
                     ListText(job.BarcodeCommandList),
             LogDebug5);
    return;
  }
  WriteLog(rt, kindText, LogDebug5);

  long pageWidth = 0, pageHeight = 0;
  int pageCount = 1;
  FirstPageSize(rt, pdf, pageWidth, pageHeight, pageCount);
  const std::string barcodes = PortTempFile(rt, job, names::BarcodePagesFileName);
  // A moved-from vector has no guaranteed content, so the explicit clear is what empties the job's
  // list.
  const std::vector<BarcodeCommand> list = std::move(job.BarcodeCommandList);
  job.BarcodeCommandList.clear();
  {
    // The inner block destroys the canvas before the file is redistilled or overlaid. Pages
    // without barcodes are added blank up to pageCount, so a three-page document with one barcode
    // on page 1 still gets three barcode pages.
    canvas::PdfCanvas canvas(barcodes);
    canvas.BeginPage(pageWidth, pageHeight, kDpi);
    for (const BarcodeCommand& c : list) {
      // The canvas only moves forward, so the commands must be in page order, as detection lists
      // them. An entry for an earlier page would be drawn on the current one.
      const int page = std::max(1, c.Page);
      const barcode::Region region{static_cast<double>(Pixels(c.Left, 108)), static_cast<double>(Pixels(c.Top, 108)),
                                   static_cast<double>(Pixels(c.Right, 108)),
                                   static_cast<double>(Pixels(c.Bottom, 108))};
      while (canvas.pageNumber() < page) canvas.BeginPage(pageWidth, pageHeight, kDpi);
      WriteLog(rt, "Barcode destination=" + c.Destination, LogDebug5);
      // Only the destination of the other kind is skipped, and only after the pages up to this
      // entry's page were begun.
      if (c.Destination == (main ? "barlabel" : "barmain")) continue;
      WriteLog(rt, "(Process) Barcode variable=%" + c.Variable + "%", LogDebug5);
      WriteLog(rt, "(Process) Barcode type=" + c.Definition, LogDebug5);
      WriteLog(rt, "(Process) Data=" + c.Value, LogDebug5);
      const BarcodeDrawing d = BarcodeDrawingOf(c.Definition);
      const auto request = barcode::SymbolRequestOf(d.Type, d.Width, d.Height);
      if (!request) continue;
      const barcode::DrawResult drawn =
          barcode::DrawBarcode(canvas.context(), *request, c.Value, d.Alignment, d.Rotation, region);
      if (!drawn.Drawn)
        WriteLog(rt, "Barcode %" + c.Variable + "% not drawn: " + drawn.Error, LogDebug5);
      else
        WriteLog(rt, "draw barcode", LogDebug5);
    }
    while (canvas.pageNumber() < pageCount) canvas.BeginPage(pageWidth, pageHeight, kDpi);
    canvas.Finish();
  }
  if (rt.settings.checked(S::CompressPDFCommandLine_Checked)) RedistillPdf(rt, job, barcodes);

  const std::string stamped = PortTempFile(rt, job, rt.brand.FilePrefix + std::string(names::StampedPdfName));
  // The existence of this file is the test for success below, so a leftover from an earlier run
  // must go first.
  RemoveFile(stamped);
  try {
    pdf::Overlay({pdf, ""}, pdf::OverlayKind::MultiStamp, {barcodes, ""}, stamped, {});
  } catch (const pdf::PdfError& e) {
    WriteLog(rt, std::string("Barcodes not stamped: ") + e.what(), LogDebug5);
  }
  RemoveFile(barcodes);
  if (FileExists(stamped)) {
    // The target is replaced only once a stamped file exists; otherwise it keeps its content
    // without barcodes.
    CopyFileOver(stamped, pdf);
    RemoveFile(stamped);
  } else {
    WriteLog(rt, stamped + " not found", LogDebug5);
  }
}

}  // namespace zorv
