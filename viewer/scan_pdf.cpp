#include "viewer/scan_pdf.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "common/files/temporary_files.h"
#include "common/text/text_helpers.h"
#include "jobengine/output/output_target_lock.h"
#include "platform/canvas/canvas_picture.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/pdf_operations.h"
#include "platform/pdftext/text_module.h"
#include "platform/scan/rgb_picture.h"
#include "viewer/output_tray.h"
#include "viewer/scan_template.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A job holds the lock for one append; a longer wait means a stuck writer.
constexpr std::chrono::seconds kLockWait{30};
constexpr double kStampLeft = 150;

// A picture file in colour at the resolution its page shows it at: a first
// small drawing gives its size, the second its pixels. `aspect` is its own
// height per width, which the drawing's whole pixels only come near.
scan::RgbPicture DecodePicture(const std::string& file, int targetWidth, double& aspect) {
  pdftext::ModulePageRenderer renderer(file);
  const pdftext::PageImage probe = renderer.RenderColour(0, 7.2);
  if (probe.empty()) throw std::runtime_error("the picture has no pixels");
  const double dpi = 7.2 * targetWidth / probe.Width;
  pdftext::PageImage image = renderer.RenderColour(0, std::min(dpi, 2400.0));
  aspect = image.WidthPoints > 0 ? image.HeightPoints / image.WidthPoints
                                 : static_cast<double>(image.Height) / std::max(image.Width, 1);
  scan::RgbPicture picture;
  picture.Width = image.Width;
  picture.Height = image.Height;
  picture.Pixels = std::move(image.Pixels);
  return picture;
}

}  // namespace

std::vector<ScanStamp> TemplateStamps(const std::string& user, const std::string& scanTemplate,
                                      const std::string& documentNumber, const std::string& templateName) {
  return {{"SCAN-" + ToUpper(user) + "-" + scanTemplate, 150, {2, 4, 6}},
          {"SCAN-" + scanTemplate, 170, {8, 10, 12}},
          {documentNumber, 190, {14, 16, 18}},
          {templateName, 210, {20, 22, 24}}};
}

ScanPdf::ScanPdf(const ScanPdfLayout& layout) : layout_(layout) {}

ScanPdf::~ScanPdf() {
  canvas_.reset();
  std::error_code ec;
  if (!pagesFile_.empty()) fs::remove(pagesFile_, ec);
}

std::unique_ptr<ScanPdf> ScanPdf::Begin(const ScanPdfLayout& layout, std::string& failure) {
  std::error_code ec;
  fs::create_directories(fs::path(layout.Target).parent_path(), ec);
  auto pdf = std::make_unique<ScanPdf>(layout);
  pdf->pagesFile_ = TemporaryBeside(layout.Target);
  try {
    pdf->canvas_ = std::make_unique<canvas::PdfCanvas>(pdf->pagesFile_);
  } catch (const std::exception& e) {
    failure = e.what();
    return nullptr;
  }
  return pdf;
}

Outcome ScanPdf::AddPicture(const std::string& file) {
  const int width = ScanPageWidth(layout_.Paper) - 2 * layout_.Border;
  try {
    double aspect = 0;
    const scan::RgbPicture picture = DecodePicture(file, std::max(1, width * layout_.Dpi / kScanPixelsPerInch), aspect);
    return AddPage(picture, aspect);
  } catch (const std::exception& e) {
    return Outcome::Failed(fs::path(file).filename().string() + ": " + e.what());
  }
}

Outcome ScanPdf::AddScanned(const scan::RgbPicture& picture) {
  try {
    return AddPage(picture, static_cast<double>(picture.Height) / std::max(picture.Width, 1));
  } catch (const std::exception& e) {
    return Outcome::Failed(e.what());
  }
}

Outcome ScanPdf::AddPage(const scan::RgbPicture& picture, double aspect) {
  if (picture.empty()) return Outcome::Failed("the picture has no pixels");
  const int width = ScanPageWidth(layout_.Paper);
  const int height = ScanPageHeight(width, 1, aspect);
  canvas::JpegPicture jpeg;
  jpeg.Width = picture.Width;
  jpeg.Height = picture.Height;
  jpeg.Rgb = picture.Pixels.data();
  scan::RgbPicture placed = picture;
  placed.Dpi = layout_.Dpi;
  jpeg.Jpeg = scan::EncodeJpeg(placed, layout_.Quality);
  if (jpeg.Jpeg.empty()) return Outcome::Failed("the picture cannot be encoded as JPEG");
  // The page is as wide as the paper at 600 pixels per inch, so its points
  // follow from that resolution; the picture keeps its own.
  canvas_->BeginPage(width, height, kScanPixelsPerInch);
  cairo_t* cr = canvas_->context();
  const canvas::TextFont font{"Arial", 8, kScanPixelsPerInch};
  for (const ScanStamp& stamp : layout_.Stamps) canvas::WriteText(cr, font, stamp.Text, kStampLeft, stamp.Top, stamp.Colour);
  const double border = layout_.Border;
  canvas::DrawJpegPicture(cr, jpeg, border, border, std::max(1.0, width - 2 * border), std::max(1.0, height - 2 * border));
  canvas_->EndPage();
  ++added_;
  return {};
}

ScanPdf::Finished ScanPdf::Finish() {
  Finished done;
  if (finished_) return done;
  finished_ = true;
  try {
    canvas_->Finish();
  } catch (const std::exception& e) {
    done.Result = Outcome::Failed(e.what());
    return done;
  }
  canvas_.reset();
  std::error_code ec;
  if (added_ == 0) return done;  // a scan without pages leaves the output as it was
  const std::string& target = layout_.Target;
  const std::optional<FileLock> lock = LockOutputFile(target, kLockWait);
  if (!lock) {
    done.Result = Outcome::Failed("\"" + target + "\" is locked by a job: the scanned pages were not added");
    return done;
  }
  try {
    if (!fs::exists(target, ec)) {
      fs::rename(pagesFile_, target, ec);
      if (ec) throw std::runtime_error(ec.message());
      pagesFile_.clear();
      done.Pages = added_;
    } else {
      const pdf::AppendOutcome appended =
          pdf::AppendPagesInPlace(target, {pagesFile_, ""}, {{"Title", layout_.Title}});
      if (appended.Appended) {
        done.Pages = appended.PageCount;
      } else {
        // A file that does not take an update is written whole, in place,
        // so it keeps its owner (a job's tray) and its readers' name.
        const std::string joined = TemporaryBeside(target + ".joined");
        pdf::Cat({{target, ""}, {pagesFile_, ""}}, {}, joined, pdf::OutputOptions{});
        const Outcome copied = CopyPdf(joined, target, true);
        fs::remove(joined, ec);
        if (copied.failed()) throw std::runtime_error(copied.Failure);
        done.Pages = PdfPageCount(target);
      }
    }
  } catch (const std::exception& e) {
    done.Result = Outcome::Failed("The scanned pages could not be added to \"" + target + "\" (" + e.what() + ")");
    return done;
  }
  done.Written = true;
  return done;
}

}  // namespace zorv
