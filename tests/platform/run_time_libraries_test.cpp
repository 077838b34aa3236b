// The libraries a job loads only when it needs them: one that cannot be
// loaded, or that lacks a function, gives the caller a clear error and no
// crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/barcode/barcode_drawing.h"
#include "platform/barcode/barcode_scanner.h"
#include "platform/barcode/zbar_library.h"
#include "platform/barcode/zint_library.h"
#include "platform/canvas/cairo_library.h"
#include "platform/canvas/canvas_svg.h"
#include "platform/canvas/pdf_canvas.h"
#include "platform/canvas/rsvg_library.h"
#include "platform/db/odbc_connection.h"
#include "platform/db/odbc_library.h"
#include "platform/desktop/xcb_library.h"
#include "platform/net/curl_library.h"
#include "platform/net/curl_session.h"
#include "platform/ocr/ocr_engine.h"
#include "platform/ocr/tesseract_library.h"
#include "platform/pdf/pdf_module.h"
#include "platform/pdftext/text_module.h"
#include "platform/scan/sane_library.h"
#include "platform/scan/scanner.h"
#include "platform/signing/pdf_signing.h"
#include "platform/signing/signing_module.h"
#include "platform/tts/audio_conversion.h"
#include "platform/tts/espeak_library.h"
#include "platform/tts/lame_library.h"
#include "platform/tts/mp3_encoder.h"
#include "platform/tts/samplerate_library.h"
#include "platform/tts/tts_error.h"
#include "platform/xls/compound_document.h"
#include "platform/xls/gsf_library.h"
#include "platform/xls/xls_writer.h"
#include "test_support.h"

namespace zorv {
namespace {

// What a caller gets without the library: the error text, or "" when the
// call did not fail.
template <class Error>
std::string ErrorOf(const std::function<void()>& call) {
  // Only Error and the types derived from it become text. Any other exception passes through and
  // fails the running test, so a module that throws the wrong type is not mistaken for one that
  // gives the expected message.
  try {
    call();
  } catch (const Error& e) {
    // The text is copied into the returned string here, because what() points into the exception,
    // which is gone once the handler ends.
    return e.what();
  }
  return "";
}

// Each row is checked from two sides. Its loader is tried on three file names, of which only the
// real one may succeed, and the module built on the library is called with a null library pointer,
// which brings out the failure even where the library is installed. A new library needs a row with
// both functions set, since calling an empty std::function throws.
TEST(RunTimeLibraries, MissingLibraryGivesAClearError) {
  struct Case {
    const char* library;
    const char* fileName;                        // the real one
    std::function<bool(const char*)> load;       // the loader, on a given file
    std::function<std::string()> withoutLibrary; // the wrapped module's error
    std::string error;
  };
  // The modules do not all fail the same way: some throw, others return a result that carries the
  // error. Each withoutLibrary function brings this down to one string, so the loop at the end can
  // treat the rows alike.
  const Case cases[] = {
      {"tesseract", ocr::kTesseractFileName,
       [](const char* fileName) {
         // A fresh object for each call keeps whatever a successful load left in it from
         // influencing the two loads that must fail.
         ocr::TesseractLibrary library;
         return ocr::LoadTesseract(fileName, library);
       },
       [] { return ErrorOf<ocr::OcrError>([] { ocr::OcrEngine engine("eng", nullptr); }); },
       "The OCR library libtesseract cannot be loaded"},
      {"librsvg", canvas::kRsvgFileName,
       [](const char* fileName) {
         canvas::RsvgLibrary library;
         return canvas::LoadRsvg(fileName, library);
       },
       [] {
         // Both pointers are null and page.svg is not created here, so the expected text can only
         // come back if the missing library is noticed before any of these matters.
         const Outcome drawn = canvas::DrawSvgFile(nullptr, nullptr, "page.svg", 0, 0, 100, 100);
         // A fatal ASSERT needs a function that returns void. This one returns a string, so the
         // check is an EXPECT and the text is returned either way.
         EXPECT_TRUE(drawn.failed());
         return drawn.Failure;
       },
       "The drawing library librsvg cannot be loaded"},
      {"espeak-ng", tts::kEspeakFileName,
       [](const char* fileName) {
         tts::EspeakLibrary library;
         return tts::LoadEspeak(fileName, library);
       },
       [] { return ErrorOf<tts::TtsError>([] { tts::LoadedEspeak(nullptr); }); },
       "The speech library libespeak-ng cannot be loaded"},
      {"libcurl", net::kCurlFileName,
       [](const char* fileName) {
         net::CurlLibrary library;
         return net::LoadCurl(fileName, library);
       },
       [] {
         // Making a session without the library must not throw; the failure shows only in what
         // Configure returns.
         net::CurlSession session(nullptr);
         const Outcome configured = session.Configure("http://127.0.0.1:9/", {});
         EXPECT_TRUE(configured.failed());
         // Perform is called although Configure failed. It has to answer with a failed result that
         // carries the same text, so a caller who looks only at the transfer still learns the
         // cause.
         const net::TransferResult result = session.Perform();
         EXPECT_FALSE(result.ok());
         EXPECT_EQ(result.Error, configured.Failure);
         return configured.Failure;
       },
       "The network library libcurl cannot be loaded"},
      {"zbar", barcode::kZbarFileName,
       [](const char* fileName) {
         barcode::ZbarLibrary library;
         return barcode::LoadZbar(fileName, library);
       },
       [] {
         // The scanner has to fail while it is being constructed, so no half-working object is
         // ever handed to a caller.
         return ErrorOf<std::runtime_error>([] { barcode::BarcodeScanner scanner(barcode::ScanOptions{}, nullptr); });
       },
       "The barcode library libzbar cannot be loaded"},
      {"libzint", barcode::kZintFileName,
       [](const char* fileName) {
         barcode::ZintLibrary library;
         return barcode::LoadZint(fileName, library);
       },
       [] {
         // DrawBarcode reports through its result instead of throwing, so both the flag and the
         // text are looked at.
         const barcode::DrawResult drawn = barcode::DrawBarcode(nullptr, nullptr, {}, "12345", "lb", 0, {});
         EXPECT_FALSE(drawn.Drawn);
         return drawn.Error;
       },
       "The barcode library libzint cannot be loaded"},
      {"libgsf", xls::kGsfFileName,
       [](const char* fileName) {
         xls::GsfLibrary library;
         return xls::LoadGsf(fileName, library);
       },
       [] {
         const test::TempFolder folder;
         const std::string path = folder.file("workbook.xls");
         const std::string error = ErrorOf<xls::XlsError>([&] { xls::CompoundDocument document(path, nullptr); });
         // The library has to be found missing before the output file is created, or a failed job
         // would leave an empty workbook behind. The check stands inside this function because
         // folder ends with it.
         EXPECT_FALSE(std::filesystem::exists(path));
         return error;
       },
       "The spreadsheet library libgsf cannot be loaded"},
      {"libzorvsigning", signing::kSigningModuleFileName,
       [](const char* fileName) { return signing::LoadSigningModule(fileName) != nullptr; },
       [] {
         // No signed.pdf is made here, so the message about the library has to come ahead of one
         // about the file.
         return ErrorOf<std::runtime_error>([] { signing::PdfSigningDocument document("signed.pdf", nullptr); });
       },
       "The signing library libzorvsigning cannot be loaded"},
      {"libzorvpdftext", pdftext::kTextModuleFileName,
       [](const char* fileName) { return pdftext::LoadTextModule(fileName) != nullptr; },
       [] {
         return ErrorOf<std::runtime_error>([] { pdftext::ModulePageRenderer renderer("page.pdf", "", nullptr); });
       },
       "The text library libzorvpdftext cannot be loaded"},
      {"libzorvpdf", pdf::kPdfModuleFileName,
       [](const char* fileName) { return pdf::LoadPdfModule(fileName) != nullptr; },
       [] { return ErrorOf<pdf::PdfError>([] { pdf::LoadedPdf(nullptr); }); },
       "The PDF library libzorvpdf cannot be loaded"},
      {"libcairo", canvas::kCairoFileName,
       [](const char* fileName) {
         canvas::CairoLibrary library;
         return canvas::LoadCairo(fileName, library);
       },
       [] {
         const test::TempFolder folder;
         const std::string path = folder.file("layer.pdf");
         const std::string error = ErrorOf<canvas::CanvasError>([&] { canvas::PdfCanvas canvas(path, nullptr); });
         // The same rule as for the workbook: a canvas without its library leaves no file at the
         // path.
         EXPECT_FALSE(std::filesystem::exists(path));
         return error;
       },
       "The drawing library libcairo cannot be loaded"},
      {"libsamplerate", tts::kSamplerateFileName,
       [](const char* fileName) {
         tts::SamplerateLibrary library;
         return tts::LoadSamplerate(fileName, library);
       },
       [] { return ErrorOf<tts::TtsError>([] { tts::Resample({1, 2, 3}, 8000, 16000, nullptr); }); },
       "The sample rate library libsamplerate cannot be loaded"},
      {"libmp3lame", tts::kLameFileName,
       [](const char* fileName) {
         tts::LameLibrary library;
         return tts::LoadLame(fileName, library);
       },
       [] { return ErrorOf<tts::TtsError>([] { tts::EncodeMp3({1, 2, 3}, 8000, 1, nullptr); }); },
       "The MP3 library libmp3lame cannot be loaded"},
      {"libodbc", db::kOdbcFileName,
       [](const char* fileName) {
         db::OdbcLibrary library;
         return db::LoadOdbc(fileName, library);
       },
       [] {
         // The constructor accepts the missing library. The error belongs to open, and the
         // connection must still count as closed after it.
         db::Connection connection(nullptr);
         const std::string error = ErrorOf<db::DbError>([&] { connection.open("DSN=nothing"); });
         EXPECT_FALSE(connection.isOpen());
         return error;
       },
       "The database library libodbc cannot be loaded"},
      {"libsane", scan::kSaneFileName,
       [](const char* fileName) {
         scan::SaneLibrary library;
         return scan::LoadSane(fileName, library);
       },
       [] {
         int pages = 0;
         const scan::ScanResult r = scan::ScanPages({}, [&](scan::RgbPicture&&) { ++pages; }, nullptr);
         // The pages handed to the callback and the pages reported in the result are added up, so
         // one check shows that both are zero.
         EXPECT_EQ(pages + r.Pages, 0);
         return r.Result.Failure;
       },
       "The scanner library libsane cannot be loaded"},
  };
  for (const Case& c : cases) {
    // This needs the real library on the machine that runs the tests; without it the row fails
    // here under the library's name.
    EXPECT_TRUE(c.load(c.fileName)) << c.library;
    EXPECT_FALSE(c.load("libzorv-no-such-library.so.1")) << c.library;
    // Found, but without the functions asked for.
    EXPECT_FALSE(c.load("libc.so.6")) << c.library;
    // The whole text is compared, so a changed wording has to be changed in the table too. The
    // real library was found a few lines above, which shows that this error comes from the null
    // pointer and not from the state of the machine.
    EXPECT_EQ(c.withoutLibrary(), c.error) << c.library;
  }
}

// The desktop's windows have no error to give: without libxcb, as without a
// display, none is found.
TEST(RunTimeLibraries, DesktopLibraryLoadsOnlyWhole) {
  // The object is local to the call, as in the table above, so the three loads cannot affect one
  // another.
  const auto load = [](const char* fileName) {
    desktop::XcbLibrary library;
    return desktop::LoadXcb(fileName, library);
  };
  EXPECT_TRUE(load(desktop::kXcbFileName));
  EXPECT_FALSE(load("libzorv-no-such-library.so.1"));
  EXPECT_FALSE(load("libc.so.6"));
  // Xcb() takes no file name and has to find the library by itself. The first check has already
  // shown that it can be loaded here, so null would be a fault of this function.
  EXPECT_NE(desktop::Xcb(), nullptr);
}

}  // namespace
}  // namespace zorv
