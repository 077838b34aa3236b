// A picture as the scanner delivers it and the PDF page takes it: packed
// rows of 8-bit RGB, top row first.
#pragma once

#include <string>
#include <vector>

namespace zorv::scan {

struct RgbPicture {
  int Width = 0;
  int Height = 0;
  double Dpi = 0;  // as scanned; 0 when unknown
  std::vector<unsigned char> Pixels;
  bool empty() const { return Width <= 0 || Height <= 0; }
};

// The picture as a baseline JPEG of `quality` (1..100); empty when it cannot
// be encoded.
std::string EncodeJpeg(const RgbPicture& picture, int quality);

}  // namespace zorv::scan
