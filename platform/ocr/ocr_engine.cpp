/*
 * Recognises the words of a grey image through Tesseract's C functions. Constructing an engine
 * loads one language from the tessdata folder; each Recognise call then sets an image, runs the
 * recognition and walks the result word by word into an OcrPage. The calls share one API handle,
 * so they must not overlap on the same engine.
 */
#include "platform/ocr/ocr_engine.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ocr/tesseract_library.h"

namespace zorv::ocr {
namespace {

constexpr const char* kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

// An upright page and an unknown value both give 0.
int OrientationDegrees(tesseract::Orientation o) {
  switch (o) {
    case tesseract::ORIENTATION_PAGE_RIGHT: return 90;
    case tesseract::ORIENTATION_PAGE_DOWN: return 180;
    case tesseract::ORIENTATION_PAGE_LEFT: return 270;
    default: return 0;
  }
}

}  // namespace

std::string TessdataFolder() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  // A variable that is set but empty counts as unset.
  return prefix && *prefix ? std::string(prefix) : std::string(kDebianTessdata);
}

bool LanguageInstalled(const std::string& code) {
  // The code becomes part of a file name, so anything that could lead out of the folder, such as
  // "../x", is refused.
  if (code.empty() || code.find('/') != std::string::npos || code.find("..") != std::string::npos) return false;
  std::error_code ec;
  // With the error code a missing or unreadable folder gives false instead of an exception.
  return std::filesystem::is_regular_file(std::filesystem::path(TessdataFolder()) / (code + ".traineddata"), ec);
}

// Owns the API handle and ends it before deleting it. The library is held by reference and has to
// outlive the engine.
struct OcrEngine::Apis {
  explicit Apis(const TesseractLibrary& library) : tess(library), api(library.TessBaseAPICreate()) {}
  ~Apis() {
    tess.TessBaseAPIEnd(api);
    tess.TessBaseAPIDelete(api);
  }
  Apis(const Apis&) = delete;
  Apis& operator=(const Apis&) = delete;

  const TesseractLibrary& tess;
  TessBaseAPI* api;
};

OcrEngine::OcrEngine(const std::string& languageCode) : OcrEngine(languageCode, Tesseract()) {}

OcrEngine::OcrEngine(const std::string& languageCode, const TesseractLibrary* library) {
  if (!library) throw OcrError("The OCR library libtesseract cannot be loaded");
  // Held by the member before the language is loaded, so the handle is released when a throw below
  // abandons the construction.
  apis_ = std::make_unique<Apis>(*library);
  const std::string folder = TessdataFolder();
  if (library->TessBaseAPIInit2(apis_->api, folder.c_str(), languageCode.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
    throw OcrError("Cannot load the OCR language " + languageCode);
  // Orientation and script detection first, then the page's layout.
  library->TessBaseAPISetPageSegMode(apis_->api, tesseract::PSM_AUTO_OSD);
}

// Defined here because destroying `apis_` needs the complete Apis type.
OcrEngine::~OcrEngine() = default;

OcrPage OcrEngine::Recognise(const ImageView& image) {
  OcrPage page;
  if (!image.Pixels || image.Width <= 0 || image.Height <= 0) return page;
  const TesseractLibrary& tess = apis_->tess;
  TessBaseAPI* api = apis_->api;
  // One byte per pixel and Width bytes per row: the rows must follow each other without padding.
  tess.TessBaseAPISetImage(api, image.Pixels, image.Width, image.Height, 1, image.Width);
  // Tesseract expects the resolution after the image it belongs to.
  tess.TessBaseAPISetSourceResolution(api, image.Dpi);
  if (tess.TessBaseAPIRecognize(api, nullptr) != 0) throw OcrError("The recognition failed");
  auto deleteIterator = [&tess](TessResultIterator* i) { tess.TessResultIteratorDelete(i); };
  std::unique_ptr<TessResultIterator, decltype(deleteIterator)> it(tess.TessBaseAPIGetIterator(api), deleteIterator);
  if (!it) return page;
  // A view of the same iterator, not a second one: Next below moves both, and only `it` is
  // deleted.
  TessPageIterator* pageIt = tess.TessResultIteratorGetPageIterator(it.get());
  auto deleteText = [&tess](char* text) { tess.TessDeleteText(text); };
  bool orientationRead = false;
  int line = -1;
  do {
    OcrWord w;
    // No box exactly when the iterator stands on no word.
    if (!tess.TessPageIteratorBoundingBox(pageIt, tesseract::RIL_WORD, &w.Left, &w.Top, &w.Right, &w.Bottom)) continue;
    // The first word with a box decides the orientation for the whole page.
    if (!orientationRead) {
      tesseract::Orientation orientation;
      tesseract::WritingDirection direction;
      tesseract::TextlineOrder order;
      float deskew = 0;
      tess.TessPageIteratorOrientation(pageIt, &orientation, &direction, &order, &deskew);
      page.Orientation = OrientationDegrees(orientation);
      orientationRead = true;
    }
    // Starts at -1, so the first text line gets number 0 and the next one 1.
    if (tess.TessPageIteratorIsAtBeginningOf(pageIt, tesseract::RIL_TEXTLINE)) ++line;
    std::unique_ptr<char, decltype(deleteText)> text(tess.TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_WORD),
                                                     deleteText);
    // A word without text is kept, with its box and confidence.
    if (text) w.Text = text.get();
    w.Line = line < 0 ? 0 : line;
    w.Confidence = tess.TessResultIteratorConfidence(it.get(), tesseract::RIL_WORD);
    page.Words.push_back(std::move(w));
  } while (tess.TessResultIteratorNext(it.get(), tesseract::RIL_WORD));
  // Frees the image and results but keeps the language loaded for the next call.
  tess.TessBaseAPIClear(api);
  return page;
}

}  // namespace zorv::ocr
