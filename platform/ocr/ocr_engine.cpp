#include "platform/ocr/ocr_engine.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <filesystem>

namespace zorv::ocr {
namespace {

constexpr const char* kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

struct TextDeleter {
  void operator()(char* p) const { delete[] p; }
};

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
  return prefix && *prefix ? std::string(prefix) : std::string(kDebianTessdata);
}

bool LanguageInstalled(const std::string& code) {
  if (code.empty() || code.find('/') != std::string::npos || code.find("..") != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(TessdataFolder()) / (code + ".traineddata"), ec);
}

struct OcrEngine::Apis {
  tesseract::TessBaseAPI api;
};

OcrEngine::OcrEngine(const std::string& languageCode) : apis_(std::make_unique<Apis>()) {
  const std::string folder = TessdataFolder();
  if (apis_->api.Init(folder.c_str(), languageCode.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
    throw OcrError("Cannot load the OCR language " + languageCode);
  // Orientation and script detection first, then the page's layout.
  apis_->api.SetPageSegMode(tesseract::PSM_AUTO_OSD);
}

OcrEngine::~OcrEngine() { apis_->api.End(); }

OcrPage OcrEngine::Recognise(const ImageView& image) {
  OcrPage page;
  if (!image.Pixels || image.Width <= 0 || image.Height <= 0) return page;
  tesseract::TessBaseAPI& api = apis_->api;
  api.SetImage(image.Pixels, image.Width, image.Height, 1, image.Width);
  api.SetSourceResolution(image.Dpi);
  if (api.Recognize(nullptr) != 0) throw OcrError("The recognition failed");
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return page;
  bool orientationRead = false;
  int line = -1;
  do {
    if (it->Empty(tesseract::RIL_WORD)) continue;
    if (!orientationRead) {
      tesseract::Orientation orientation;
      tesseract::WritingDirection direction;
      tesseract::TextlineOrder order;
      float deskew = 0;
      it->Orientation(&orientation, &direction, &order, &deskew);
      page.Orientation = OrientationDegrees(orientation);
      orientationRead = true;
    }
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) ++line;
    std::unique_ptr<char, TextDeleter> text(it->GetUTF8Text(tesseract::RIL_WORD));
    OcrWord w;
    if (text) w.Text = text.get();
    it->BoundingBox(tesseract::RIL_WORD, &w.Left, &w.Top, &w.Right, &w.Bottom);
    w.Line = line < 0 ? 0 : line;
    w.Confidence = it->Confidence(tesseract::RIL_WORD);
    page.Words.push_back(std::move(w));
  } while (it->Next(tesseract::RIL_WORD));
  api.Clear();
  return page;
}

}  // namespace zorv::ocr
