#include "platform/barcode/barcode_scanner.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/barcode/zbar_library.h"

namespace zorv::barcode {
namespace {

struct TypeMapping {
  int type;
  zbar::zbar_symbol_type_t symbology;
};

// Code 11 and PostNet have no zbar symbology.
constexpr TypeMapping kMappings[] = {
    {Code39, zbar::ZBAR_CODE39}, {Code93, zbar::ZBAR_CODE93}, {Code128, zbar::ZBAR_CODE128},
    {Codabar, zbar::ZBAR_CODABAR}, {Interleaved2of5, zbar::ZBAR_I25}, {Ean8, zbar::ZBAR_EAN8},
    {UpcE, zbar::ZBAR_UPCE}, {Ean13, zbar::ZBAR_EAN13}, {UpcA, zbar::ZBAR_UPCA},
    {Add2, zbar::ZBAR_EAN2}, {Add5, zbar::ZBAR_EAN5},
};

int TypeOf(zbar::zbar_symbol_type_t symbology) {
  for (const auto& m : kMappings)
    if (m.symbology == symbology) return m.type;
  return UnknownType;
}

std::string DirectionOf(zbar::zbar_orientation_t o) {
  switch (o) {
    case zbar::ZBAR_ORIENT_UP: return "Right";
    case zbar::ZBAR_ORIENT_RIGHT: return "Down";
    case zbar::ZBAR_ORIENT_DOWN: return "Left";
    case zbar::ZBAR_ORIENT_LEFT: return "Up";
    default: return "Unknown";
  }
}

zbar::zbar_image_scanner_t* Native(void* p) { return static_cast<zbar::zbar_image_scanner_t*>(p); }

}  // namespace

std::string BarcodeTypeName(int type) {
  static const char* const kNames[] = {"Code 11", "Code 39", "Code 93", "Code 128", "Codabar",
                                       "Interleaved 2 of 5", "EAN 8", "UPC E", "EAN 13", "UPC A",
                                       "ADD 2", "ADD 5", "Postnet"};
  return type >= 1 && type <= kBarcodeTypes ? kNames[type - 1] : "Unknown";
}

bool TypeIsReadable(int type) { return type != Code11 && type != PostNet && type >= 1 && type <= kBarcodeTypes; }

BarcodeScanner::BarcodeScanner(const ScanOptions& options) : BarcodeScanner(options, Zbar()) {}

BarcodeScanner::BarcodeScanner(const ScanOptions& options, const ZbarLibrary* library)
    : zbar_(library), read_(options.Read) {
  if (!zbar_) throw std::runtime_error("The barcode library libzbar cannot be loaded");
  const ZbarLibrary& zbar = *zbar_;
  zbar::zbar_image_scanner_t* s = zbar.zbar_image_scanner_create();
  if (!s) throw std::runtime_error("Cannot start the barcode reader");
  scanner_ = s;
  zbar.zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  for (const auto& m : kMappings)
    if (options.Read[m.type - 1]) zbar.zbar_image_scanner_set_config(s, m.symbology, zbar::ZBAR_CFG_ENABLE, 1);
  // An add-on is read only beside its EAN/UPC symbol.
  if (options.Read[Add2 - 1] || options.Read[Add5 - 1])
    zbar.zbar_image_scanner_set_config(s, zbar::ZBAR_EAN13, zbar::ZBAR_CFG_ENABLE, 1);
  const int interval = std::clamp(options.Interval, 1, 100);
  // zbar's Y density spaces its horizontal scan lines (rows), X its vertical ones.
  zbar.zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY,
                                      options.Horizontal ? interval : 0);
  zbar.zbar_image_scanner_set_config(s, zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY,
                                      options.Vertical ? interval : 0);
}

BarcodeScanner::~BarcodeScanner() { zbar_->zbar_image_scanner_destroy(Native(scanner_)); }

std::vector<FoundBarcode> BarcodeScanner::Scan(const ImageView& view) {
  std::vector<FoundBarcode> found;
  if (!view.Pixels || view.Width <= 0 || view.Height <= 0) return found;
  const ZbarLibrary& zbar = *zbar_;
  zbar::zbar_image_t* image = zbar.zbar_image_create();
  if (!image) throw std::runtime_error("Cannot start the barcode reader");
  struct Drop {
    const ZbarLibrary& zbar;
    zbar::zbar_image_t* image;
    ~Drop() { zbar.zbar_image_destroy(image); }
  } drop{zbar, image};
  zbar.zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar.zbar_image_set_size(image, static_cast<unsigned>(view.Width), static_cast<unsigned>(view.Height));
  // The pixels stay the caller's: no clean-up handler.
  zbar.zbar_image_set_data(image, view.Pixels, static_cast<unsigned long>(view.Width) * view.Height, nullptr);
  if (zbar.zbar_scan_image(Native(scanner_), image) < 0) throw std::runtime_error("The barcode reader failed");
  for (const zbar::zbar_symbol_t* sym = zbar.zbar_image_first_symbol(image); sym;
       sym = zbar.zbar_symbol_next(sym)) {
    FoundBarcode b;
    b.Type = TypeOf(zbar.zbar_symbol_get_type(sym));
    // A composite's parts come on their own; an EAN-13 read only for its add-on is left out.
    if (b.Type == UnknownType || !read_[b.Type - 1]) continue;
    b.Text.assign(zbar.zbar_symbol_get_data(sym), zbar.zbar_symbol_get_data_length(sym));
    b.Direction = DirectionOf(zbar.zbar_symbol_get_orientation(sym));
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    const unsigned points = zbar.zbar_symbol_get_loc_size(sym);
    for (unsigned i = 0; i < points; ++i) {
      const int x = zbar.zbar_symbol_get_loc_x(sym, i), y = zbar.zbar_symbol_get_loc_y(sym, i);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    if (points > 0) {
      b.X = left;
      b.Y = top;
      b.Width = right - left;
      b.Height = bottom - top;
    }
    found.push_back(std::move(b));
  }
  return found;
}

}  // namespace zorv::barcode
