// Whole-page barcode reading on zbar: which symbologies, which scan
// directions and how dense the scan lines are; each symbol found with its
// text, type, direction and bounding rectangle in image pixels.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zorv::barcode {

// The reader's type numbers (the 13 items of the form's list, in order).
enum BarcodeType : int {
  UnknownType = 0,
  Code11 = 1,
  Code39 = 2,
  Code93 = 3,
  Code128 = 4,
  Codabar = 5,
  Interleaved2of5 = 6,
  Ean8 = 7,
  UpcE = 8,
  Ean13 = 9,
  UpcA = 10,
  Add2 = 11,
  Add5 = 12,
  PostNet = 13,
};
inline constexpr int kBarcodeTypes = 13;

// "Code 128", "ADD 2", ...; "Unknown" outside 1 to 13.
std::string BarcodeTypeName(int type);
// Whether this reader can read the type at all (Code 11 and PostNet it cannot).
bool TypeIsReadable(int type);

struct ScanOptions {
  std::array<bool, kBarcodeTypes> Read{};  // [type - 1]
  bool Horizontal = true;  // scan lines left to right (and back)
  bool Vertical = false;   // scan lines top to bottom (and back)
  int Interval = 6;        // every n-th line is scanned
};

struct FoundBarcode {
  std::string Text;
  int Type = UnknownType;
  std::string Direction;  // "Right", "Down", "Left", "Up" or "Unknown"
  int X = 0, Y = 0, Width = 0, Height = 0;  // image pixels
};

// An 8-bit grey image, packed rows.
struct ImageView {
  const unsigned char* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
};

struct ZbarLibrary;

// A reader set up once and used for many images.
class BarcodeScanner {
 public:
  // Throws std::runtime_error when the reader cannot start.
  explicit BarcodeScanner(const ScanOptions& options);
  // The same on a given zbar (nullptr: none could be loaded).
  BarcodeScanner(const ScanOptions& options, const ZbarLibrary* library);
  ~BarcodeScanner();
  BarcodeScanner(const BarcodeScanner&) = delete;
  BarcodeScanner& operator=(const BarcodeScanner&) = delete;

  // Every symbol in the image, each once, in the reader's order.
  std::vector<FoundBarcode> Scan(const ImageView& image);

 private:
  const ZbarLibrary* zbar_ = nullptr;
  void* scanner_ = nullptr;
  std::array<bool, kBarcodeTypes> read_{};
};

}  // namespace zorv::barcode
