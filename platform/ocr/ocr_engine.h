// Words of a page image recognised by Tesseract: text, box, line and
// confidence, with the page's orientation. One engine is loaded once per
// document and used page by page.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorv::ocr {

class OcrError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An 8-bit grey image, packed rows.
struct ImageView {
  const unsigned char* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  int Dpi = 300;
};

struct OcrWord {
  std::string Text;  // UTF-8
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // pixels of the image
  int Line = 0;                                  // 0 = the page's first line
  float Confidence = 0;                          // 0 to 100
};

struct OcrPage {
  // How far the page's text is turned clockwise in the image (0, 90, 180,
  // 270): an upside-down scan gives 180.
  int Orientation = 0;
  std::vector<OcrWord> Words;
};

// The folder of the language packs (TESSDATA_PREFIX when set).
std::string TessdataFolder();
// Whether the pack of a Tesseract language code ("eng", "deu") is installed.
bool LanguageInstalled(const std::string& code);

struct TesseractLibrary;

class OcrEngine {
 public:
  // Loads the language pack; OcrError when it or Tesseract cannot be loaded.
  explicit OcrEngine(const std::string& languageCode);
  // The same on a given Tesseract (nullptr: none could be loaded).
  OcrEngine(const std::string& languageCode, const TesseractLibrary* library);
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // The words of the image, boxes in its own pixels; the orientation is
  // detected first and the text read the right way up.
  OcrPage Recognise(const ImageView& image);

 private:
  struct Apis;
  std::unique_ptr<Apis> apis_;
};

}  // namespace zorv::ocr
