// The PDF a scan writes: pages drawn as they come (a picture file or a
// scanned page, stretched to the page's width at 600 page pixels per inch,
// its height following the picture) into a file of their own, then put
// behind the output as it is then, or made the output, under the lock jobs
// take to append. Pages a job appends while the scanner runs stay; and a
// long scan does not hold up a job past its wait for the lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/pdf_canvas.h"
#include "platform/scan/rgb_picture.h"

namespace zorv {

struct ScanStamp {
  std::string Text;
  double Top = 0;  // page pixels; the left edge is 150
  canvas::Rgb Colour;
};

struct ScanPdfLayout {
  std::string Target;            // the output PDF
  std::string Paper = "A4";
  int Border = 0;                // page pixels kept free around the picture
  int Dpi = 300;                 // the picture's resolution on the page
  int Quality = 100;             // JPEG quality level
  std::vector<ScanStamp> Stamps; // written on every page
  std::string Title;             // the document's title after the scan
};

// The four stamps of a template scan, in their fixed near-black colours.
std::vector<ScanStamp> TemplateStamps(const std::string& user, const std::string& scanTemplate,
                                      const std::string& documentNumber, const std::string& templateName);

class ScanPdf {
 public:
  // A page file started beside the output; nullptr and `failure` when it
  // cannot be made.
  static std::unique_ptr<ScanPdf> Begin(const ScanPdfLayout& layout, std::string& failure);
  // Made by Begin.
  explicit ScanPdf(const ScanPdfLayout& layout);
  ~ScanPdf();
  ScanPdf(const ScanPdf&) = delete;
  ScanPdf& operator=(const ScanPdf&) = delete;

  // One page of a picture file (JPEG, PNG, BMP, …, decoded by MuPDF).
  Outcome AddPicture(const std::string& file);
  // One page of a scanned picture.
  Outcome AddScanned(const scan::RgbPicture& picture);
  int Added() const { return added_; }

  struct Finished {
    Outcome Result;
    bool Written = false;  // the output holds the pages
    int Pages = 0;         // pages the output held before, plus those added
  };
  // Writes the pages behind the output (a new output when there is none;
  // nothing without pages), holding the output's lock while it does.
  Finished Finish();

 private:
  // `aspect`: the picture's height per width.
  Outcome AddPage(const scan::RgbPicture& picture, double aspect);

  ScanPdfLayout layout_;
  std::string pagesFile_;
  std::unique_ptr<canvas::PdfCanvas> canvas_;
  int added_ = 0;
  bool finished_ = false;
};

}  // namespace zorv
