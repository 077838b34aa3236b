// Pictures read for the Voice page: each picture of the scan tray
// recognised with the OCR language and minimum confidence of the page, its
// words made speech text. MuPDF decodes the pictures (PNG, JPEG, BMP),
// Tesseract reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zorv {

namespace ocr {
class OcrEngine;
}

// Width and height in pixels from a PNG, BMP or JPEG file's header; nothing
// for any other file.
std::optional<std::pair<int, int>> PicturePixelSize(std::string_view bytes);

// The size a picture is recognised at: a landscape one wider than 2500
// pixels 1920 wide, any other higher than 2500 pixels 1920 high, the
// aspect kept; smaller ones as they are.
std::pair<int, int> OcrPictureSize(int width, int height);

// The speech text of one picture file (its words and the page mark); empty
// when it cannot be decoded or recognised.
std::string OcrPictureFile(ocr::OcrEngine& engine, const std::string& path, int minConfidence);

// The speech text of the scan tray's pictures (".png", ".jpg", ".bmp" in
// name order), each deleted once read; other files stay. `ocrLanguage` is
// the OCRLanguage name, `confidence` the Confidence text (0 when not a
// number).
std::string OcrScanTray(const std::string& scanTray, const std::string& ocrLanguage, const std::string& confidence);

}  // namespace zorv
