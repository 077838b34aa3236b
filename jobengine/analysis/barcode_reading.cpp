/*
 * Renders each page of a PDF to a grey image, scans it for barcodes and turns the finds into text
 * records. ReadBarcodeRecords gathers all finds first and formats them afterwards, so a failure in
 * the middle still leaves the earlier ones to be written. Along the way it notes the pages in the
 * job's BarcodePages.
 */
#include "jobengine/analysis/barcode_reading.h"

#include <cmath>

#include "common/text/text_helpers.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/page_text_records.h"
#include "platform/pdftext/text_module.h"

namespace zorv {
namespace {

// Pages are read at 300 dpi; records are in 108 units per inch.
constexpr double kReadDpi = 300;
// 108 / 300 = 0.36, so pixel 250 becomes record unit 90; a change of kReadDpi must change this
// too.
constexpr double kRecordUnitsPerPixel = 0.36;

long ToRecordUnits(double pixels) { return std::lround(pixels * kRecordUnitsPerPixel); }

struct PageBarcode {
  int Page;
  barcode::FoundBarcode Found;
};

// Keeps a list such as "\t3\t12\t" without duplicates. The tabs on both sides of the number keep
// page 2 from being found inside 12.
void AddBarcodePage(std::string& pages, int page) {
  if (pages.empty()) pages = "\t";
  const std::string entry = "\t" + std::to_string(page) + "\t";
  if (pages.find(entry) == std::string::npos) pages += std::to_string(page) + "\t";
}

}  // namespace

barcode::ScanOptions BarcodeScanOptions(const Settings& settings) {
  barcode::ScanOptions o;
  const std::string types = settings.text(S::BarCodesToRecognize_Checked);
  // Character i switches type i + 1; types beyond the end of the string stay off.
  for (int i = 0; i < barcode::kBarcodeTypes; ++i)
    o.Read[i] = i < static_cast<int>(types.size()) && types[i] == '1';
  std::string directions = settings.text(S::BarCodesScanDirections_Checked);
  if (directions.find('1') == std::string::npos) directions = "1000";  // none checked is "Scan Right"
  // Padding to four characters makes the indexing below valid for a short setting. The first two
  // characters ask for horizontal scanning, the last two for vertical, so "0010" scans vertically
  // and not horizontally.
  directions.resize(4, '0');
  o.Horizontal = directions[0] == '1' || directions[1] == '1';
  o.Vertical = directions[2] == '1' || directions[3] == '1';
  o.Interval = static_cast<int>(settings.value(S::BarCodeScanInterval_Value, 6));
  return o;
}

std::string BarcodeRecord(int page, const barcode::FoundBarcode& f) {
  const long left = ToRecordUnits(f.X), top = ToRecordUnits(f.Y);
  // The far corner is rounded from the pixel sum, not from a rounded width: x 101 and width 101
  // give 202 * 0.36 = 72.72, so 73, where 36 + 36 would give 72.
  const long right = ToRecordUnits(f.X + f.Width), bottom = ToRecordUnits(f.Y + f.Height);
  // The blue part of the RGB carries the barcode type, so a reader of the record can tell the type
  // from the colour.
  return SortKey(page, bottom, 0, 0, 0, left, top) + "REC(" + std::to_string(left) + "," + std::to_string(top) +
         "," + std::to_string(right) + "," + std::to_string(bottom) + "):RGB(141,219," + std::to_string(f.Type) +
         "):" + f.Text;
}

std::string ReadBarcodeRecords(const Process& rt, JobState& job, const std::string& pdf) {
  if (!ReadsBarcodes(rt.settings)) return {};
  WriteLog(rt, "Check for Barcodes", LogDebug5);
  const barcode::ScanOptions options = BarcodeScanOptions(rt.settings);
  // The flag is tested before the loop and not inside it, so both types can be logged in one run
  // and are not logged again for the same job.
  if (!job.UnreadBarcodeTypesLogged) {
    for (int type : {barcode::Code11, barcode::PostNet}) {
      // Types count from 1, the Read array from 0.
      if (!options.Read[type - 1]) continue;
      WriteLog(rt, barcode::BarcodeTypeName(type) + " barcodes cannot be read here and are left out", LogDebug5);
      job.UnreadBarcodeTypesLogged = true;
    }
  }

  std::vector<PageBarcode> found;
  try {
    pdftext::ModulePageRenderer renderer(pdf);
    barcode::BarcodeScanner scanner(options);
    for (int i = 0; i < renderer.pageCount(); ++i) {
      const pdftext::GreyImage image = renderer.Render(i, kReadDpi);
      for (barcode::FoundBarcode& f : scanner.Scan({image.Pixels.data(), image.Width, image.Height}))
        found.push_back({i + 1, std::move(f)});
    }
  } catch (const std::exception& e) {
    // The analysis goes on with the barcodes read so far.
    WriteLog(rt, std::string("Barcode reading failed: ") + e.what(), LogDebug5);
  }

  WriteLog(rt, "Barcodes found: " + std::to_string(found.size()), LogDebug5);
  std::string records;
  for (const PageBarcode& b : found) {
    const barcode::FoundBarcode& f = b.Found;
    AddBarcodePage(job.BarcodePages, b.Page);
    const std::string rect = "(" + std::to_string(ToRecordUnits(f.X)) + "," + std::to_string(ToRecordUnits(f.Y)) +
                             "," + std::to_string(ToRecordUnits(f.X + f.Width)) + "," +
                             std::to_string(ToRecordUnits(f.Y + f.Height)) + ")";
    WriteLog(rt,
             "Barcode : " + f.Text + "\r\nType : " + std::to_string(f.Type) + ". " + barcode::BarcodeTypeName(f.Type) +
                 "\r\nPage : " + std::to_string(b.Page) + "\r\nDirection : " + f.Direction + "\r\nRect : " + rect,
             LogDebug5);
    // BarcodeRecord leaves the line end out, so it is added here, after the last record too.
    records += BarcodeRecord(b.Page, f) + "\r\n";
  }
  return records;
}

std::string CheckForBarcodes(Runtime& rt) { return ReadBarcodeRecords(rt, rt.job, JobPdfPath(rt)); }

}  // namespace zorv
