#include "viewer/speech_ocr.h"

#include <algorithm>
#include <filesystem>

#include "common/files/whole_file.h"
#include "common/text/text_helpers.h"
#include "jobengine/analysis/ocr_rules.h"
#include "platform/ocr/ocr_engine.h"
#include "platform/pdftext/text_module.h"
#include "viewer/speech_texts.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

unsigned Big16(std::string_view b, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 8 | static_cast<unsigned char>(b[at + 1]);
}
unsigned Big32(std::string_view b, std::size_t at) { return Big16(b, at) << 16 | Big16(b, at + 2); }
long Little32(std::string_view b, std::size_t at) {
  const unsigned v = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                     static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24;
  return static_cast<int>(v);  // BMP heights are signed: top-down pictures are negative
}

std::optional<std::pair<int, int>> Checked(long width, long height) {
  if (width <= 0 || height <= 0 || width > 100000 || height > 100000) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
}

// A drawing at 72 dpi is as many pixels wide as the picture's page is
// points: the measure for the resolution of the drawing recognised.
constexpr double kProbeDpi = 72.0;
// The resolution the recognition is told, as pictures are read here.
constexpr int kOcrDpi = 150;

}  // namespace

std::optional<std::pair<int, int>> PicturePixelSize(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
    return Checked(Big32(b, 16), Big32(b, 20));
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    const long height = Little32(b, 22);
    return Checked(Little32(b, 18), height < 0 ? -height : height);
  }
  if (b.size() >= 4 && b.substr(0, 2) == "\xFF\xD8") {
    std::size_t at = 2;
    while (at + 9 < b.size()) {
      if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
      const unsigned marker = static_cast<unsigned char>(b[at + 1]);
      if (marker == 0xFF) {  // fill byte
        ++at;
        continue;
      }
      // Start of frame: any SOFn but DHT (C4), JPG (C8) and DAC (CC).
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return Checked(Big16(b, at + 7), Big16(b, at + 5));
      if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
        at += 2;
        continue;
      }
      at += 2 + Big16(b, at + 2);
    }
  }
  return std::nullopt;
}

std::pair<int, int> OcrPictureSize(int width, int height) {
  constexpr int kLargest = 2500, kReduced = 1920;
  if (height < width && width > kLargest) return {kReduced, std::max(1, height * kReduced / width)};
  if (height > kLargest) return {std::max(1, width * kReduced / height), kReduced};
  return {width, height};
}

std::string OcrPictureFile(ocr::OcrEngine& engine, const std::string& path, int minConfidence) {
  try {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    const auto size = bytes ? PicturePixelSize(*bytes) : std::nullopt;
    if (!size) return {};
    pdftext::ModulePageRenderer renderer(path);
    if (renderer.pageCount() < 1) return {};
    // MuPDF sizes a picture by the resolution it carries: a first drawing
    // measures it, the second comes out at the size recognised.
    const pdftext::GreyImage probe = renderer.Render(0, kProbeDpi);
    if (probe.empty()) return {};
    const int width = OcrPictureSize(size->first, size->second).first;
    const pdftext::GreyImage image = renderer.Render(0, kProbeDpi * width / probe.Width);
    if (image.empty()) return {};
    const ocr::OcrPage page = engine.Recognise({image.Pixels.data(), image.Width, image.Height, kOcrDpi});
    return OcrWordsToSpeechText(page.Words, minConfidence);
  } catch (const std::exception&) {
    return {};  // a picture that cannot be read adds nothing
  }
}

std::string OcrScanTray(const std::string& scanTray, const std::string& ocrLanguage, const std::string& confidence) {
  std::vector<std::string> pictures;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scanTray, ec)) {
    const std::string extension = ToLower(entry.path().extension().string());
    if (entry.is_regular_file(ec) && (extension == ".png" || extension == ".jpg" || extension == ".bmp"))
      pictures.push_back(entry.path().string());
  }
  if (pictures.empty()) return {};
  std::sort(pictures.begin(), pictures.end());
  std::string code = TessdataLanguageOf(ocrLanguage);
  if (!ocr::LanguageInstalled(code)) code = "eng";
  const int minConfidence = static_cast<int>(ToIntDef(Trim(confidence), 0));
  std::string text;
  try {
    ocr::OcrEngine engine(code);
    for (const std::string& picture : pictures) {
      text += OcrPictureFile(engine, picture, minConfidence);
      fs::remove(picture, ec);
    }
  } catch (const std::exception&) {
    // Without Tesseract nothing is read; the pictures stay for a later try.
  }
  return text;
}

}  // namespace zorv
