// Pages per second of barcode reading and OCR against the bare libraries in
// the same run: CheckForBarcodes against MuPDF rendering plus a zbar scan of
// the same pages, and OcrDocument against Tesseract on the same page images.
// Targets: within 1.2x (barcodes) and 1.25x (OCR) of the bare libraries.
#include <mupdf/fitz.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <zbar.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "jobengine/analysis/barcode_reading.h"
#include "jobengine/analysis/ocr_document.h"
#include "platform/ocr/ocr_engine.h"
#include "platform/pdftext/page_images.h"

namespace {

namespace fs = std::filesystem;

// Each count sets both the pages drawn into the PDF and the pages divided by the measured time, so
// the rates stay right when it is changed.
constexpr int kBarcodePages = 12;
constexpr int kOcrPages = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// True only when the program ends with exit code 0; each run is given a timeout of 120 seconds.
bool Run(std::vector<std::string> args) {
  zorv::ProcessRequest r;
  r.Arguments = std::move(args);
  r.Timeout = std::chrono::seconds(120);
  return zorv::RunProcess(r).ExitCode == 0;
}

// Writes the PostScript beside the target, as barcodes.pdf.ps for barcodes.pdf, and has
// Ghostscript convert it.
bool MakePdf(const std::string& ps, const fs::path& pdf, const std::string& device = "pdfwrite") {
  const fs::path source = pdf.string() + ".ps";
  // The unnamed stream is closed at the end of this statement, so the whole source is on disk
  // before Ghostscript opens it.
  std::ofstream(source) << ps;
  std::vector<std::string> args{"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device};
  // An image device turns the page into pixels, so it needs a resolution; 300 dpi matches what the
  // OCR side renders at and reports to Tesseract.
  if (device != "pdfwrite") args.push_back("-r300");
  args.insert(args.end(), {"-o", pdf.string(), source.string()});
  return Run(args);
}

// A Code 128 symbol drawn by the zint program on every page.
bool MakeBarcodePdf(const fs::path& dir, const fs::path& pdf) {
  const fs::path eps = dir / "symbol.eps";
  if (!Run({"zint", "-b", "20", "-d", "INV-4711", "--filetype=eps", "--scale=2", "-o", eps.string()})) return false;
  std::ifstream in(eps);
  const std::string symbol((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string ps = "%!PS\n/Helvetica findfont 12 scalefont setfont\n";
  for (int p = 1; p <= kBarcodePages; ++p) {
    // The text runs from y = 780 down to 780 - 39 * 14 = 234, above the symbol's origin at y =
    // 120.
    for (int line = 0; line < 40; ++line)
      ps += "54 " + std::to_string(780 - line * 14) + " moveto (Delivery line " + std::to_string(line) +
            " of page " + std::to_string(p) + ") show\n";
    // An EPS file may call showpage itself, which would end the page early, so it is made a no-op
    // while the symbol is drawn. The restore undoes that and the shift, and the real showpage then
    // ends the page.
    ps += "save 60 120 translate /showpage {} def\n" + symbol + "\nrestore showpage\n";
  }
  return MakePdf(ps, pdf);
}

bool MakeScan(const fs::path& pdf) {
  std::string ps = "%!PS\n/Helvetica findfont 11 scalefont setfont\n";
  for (int p = 1; p <= kOcrPages; ++p) {
    for (int line = 0; line < 30; ++line)
      ps += "54 " + std::to_string(780 - line * 22) + " moveto (Invoice " + std::to_string(4700 + line) +
            " delivered to customer number " + std::to_string(p * 100 + line) + " on Monday) show\n";
    ps += "showpage\n";
  }
  return MakePdf(ps, pdf, "pdfimage8");
}

// Bare MuPDF and zbar: every page rendered in grey at 300 dpi and scanned.
int BareBarcodes(const std::string& pdf) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, pdf.c_str());
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  // ZBAR_NONE addresses all symbologies, so everything is switched off first and Code 128 back on
  // after it. In the other order nothing would be read.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_CODE128, zbar::ZBAR_CFG_ENABLE, 1);
  // Scans every sixth pixel row and makes no vertical passes, so bars are only read along the
  // rows.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, 6);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, 0);
  int found = 0;
  const int pages = fz_count_pages(ctx, doc);
  for (int i = 0; i < pages; ++i) {
    fz_page* page = fz_load_page(ctx, doc, i);
    // PDF units are 1/72 inch, so the scale is 300 / 72, about 4.17: a page 612 units wide becomes
    // 2550 pixels. Without alpha, grey takes one byte a pixel.
    fz_pixmap* pix = fz_new_pixmap_from_page(ctx, page, fz_scale(300 / 72.f, 300 / 72.f), fz_device_gray(ctx), 0);
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix), stride = fz_pixmap_stride(ctx, pix);
    std::vector<unsigned char> packed(static_cast<std::size_t>(w) * h);
    // Rows in the pixmap start stride bytes apart, which may be more than w. zbar's Y800 format
    // expects w * h bytes without gaps, so row y is copied to offset y * w.
    for (int y = 0; y < h; ++y)
      std::copy_n(fz_pixmap_samples(ctx, pix) + static_cast<std::size_t>(y) * stride, w,
                  packed.begin() + static_cast<std::ptrdiff_t>(y) * w);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // With no cleanup handler zbar does not free the pixels. They stay owned by packed, which must
    // outlive the image; the image is destroyed before this round of the loop ends.
    zbar::zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
    found += zbar::zbar_scan_image(scanner, image);
    zbar::zbar_image_destroy(image);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
  }
  zbar::zbar_image_scanner_destroy(scanner);
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return found;
}

// Bare Tesseract on page images: recognition with orientation detection and
// every word read out.
std::size_t BareOcr(const std::vector<zorv::pdftext::GreyImage>& images) {
  tesseract::TessBaseAPI api;
  api.Init(zorv::ocr::TessdataFolder().c_str(), "eng", tesseract::OEM_LSTM_ONLY);
  api.SetPageSegMode(tesseract::PSM_AUTO_OSD);
  std::size_t words = 0;
  for (const auto& image : images) {
    // One byte a pixel and Width bytes a row: the grey pixels are handed over as tightly packed
    // rows.
    api.SetImage(image.Pixels.data(), image.Width, image.Height, 1, image.Width);
    // Has to come after SetImage, since it applies to the image just set.
    api.SetSourceResolution(300);
    api.Recognize(nullptr);
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    // The iterator already stands on the first word, so the text is read before Next is called. A
    // page without results may give no iterator at all.
    if (it) do {
        // GetUTF8Text returns an array the caller must release with delete[], hence the array form
        // of unique_ptr.
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        if (text) ++words;
      } while (it->Next(tesseract::RIL_WORD));
  }
  api.End();
  return words;
}

std::unique_ptr<zorv::Runtime> MakeRuntime(const fs::path& home) {
  auto rt = std::make_unique<zorv::Runtime>();
  rt->folders.ProgramFolder = rt->folders.DataRoot = home.string() + "/";
  rt->job.folders.PortTempFolder = (home / "port").string();
  rt->log.EchoLostRecordsToStderr = false;
  fs::create_directories(rt->job.folders.PortTempFolder);
  rt->settings.set(zorv::S::BarCodesToRecognize_Checked, "0001000000000");
  rt->settings.setValue(zorv::S::LogLevel_Value, 0);
  return rt;
}

}  // namespace

int main() {
  // The process id in the name keeps runs at the same time apart.
  const fs::path home = fs::temp_directory_path() / ("zorvbench." + std::to_string(::getpid()));
  fs::create_directories(home);
  // Removes the folder on either return from main. It is declared before the runtime, so it is
  // destroyed after it. The error code keeps remove_all from throwing inside the destructor.
  struct Clean {
    fs::path p;
    ~Clean() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } clean{home};
  const fs::path barcodes = home / "barcodes.pdf", scan = home / "scan.pdf";
  if (!MakeBarcodePdf(home, barcodes) || !MakeScan(scan)) {
    std::printf("fixtures could not be made (gs, zint)\n");
    return 1;
  }
  auto rt = MakeRuntime(home);

  BareBarcodes(barcodes.string());  // warm the caches and fonts
  auto start = std::chrono::steady_clock::now();
  const int bareFound = BareBarcodes(barcodes.string());
  const double bare = Seconds(start);
  start = std::chrono::steady_clock::now();
  const std::string records = zorv::ReadBarcodeRecords(*rt, rt->job, barcodes.string());
  const double ours = Seconds(start);
  // The ratio divides times, not rates, so above 1 means slower than the bare libraries: 1.2 s
  // against 1.0 s for 12 pages prints 10.0 and 12.0 pages/s and a ratio of 1.20.
  std::printf("barcodes: CheckForBarcodes %.1f pages/s, MuPDF + zbar %.1f pages/s, ratio %.2f (target <= 1.2); "
              "%d symbols bare, %zu records\n",
              kBarcodePages / ours, kBarcodePages / bare, ours / bare, bareFound,
              static_cast<std::size_t>(std::count(records.begin(), records.end(), '\n')));

  std::vector<zorv::pdftext::GreyImage> images;
  {
    // The pages are rendered before the clock starts, so the bare time covers loading the
    // Tesseract model and recognition but no rendering. OcrDocument is given the PDF itself and
    // timed as a whole.
    zorv::pdftext::PageRenderer renderer(scan.string());
    for (int i = 0; i < renderer.pageCount(); ++i) images.push_back(renderer.Render(i, 300));
  }
  start = std::chrono::steady_clock::now();
  const std::size_t words = BareOcr(images);
  const double bareOcr = Seconds(start);
  start = std::chrono::steady_clock::now();
  zorv::OcrDocument(*rt, rt->job, scan.string(), (home / "out" / "ocr.pdf").string());
  const double oursOcr = Seconds(start);
  std::printf("OCR: OcrDocument %.2f pages/s, Tesseract %.2f pages/s, ratio %.2f (target <= 1.25); %zu words bare, "
              "output %s\n",
              kOcrPages / oursOcr, kOcrPages / bareOcr, oursOcr / bareOcr, words,
              fs::exists(home / "out" / "ocr.pdf") ? "written" : "missing");
  // A missed target or a missing output shows only in the printed text; the exit code is 1 only
  // when the fixtures could not be made.
  return 0;
}
