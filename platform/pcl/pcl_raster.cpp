/*
 * Gathers the raster rows of a job, plane by plane, and turns them into one finished picture.
 * Start stores the geometry, palette and limits and empties the buffers; TransferPlane then
 * decodes each plane against that plane's seed row, and CompleteRow moves the gathered planes into
 * rows_. Finish works out the size from what arrived, converts rows_ to a bit mask or to RGBA
 * pixels, and ends the picture. Until the next Start, transfers and skips do nothing.
 */
#include "platform/pcl/pcl_raster.h"

#include <algorithm>

namespace zorv::pcl {
namespace {

// The data is pairs of a repeat count less one and a value: 02 41 gives three bytes of 0x41. An
// odd byte at the end has no value and is ignored.
void DecodeRunLength(std::string_view d, RasterRow& row, std::size_t maxBytes) {
  for (std::size_t i = 0; i + 1 < d.size() && row.size() < maxBytes; i += 2) {
    std::size_t count = static_cast<unsigned char>(d[i]) + 1u;
    count = std::min(count, maxBytes - row.size());
    row.insert(row.end(), count, static_cast<std::uint8_t>(d[i + 1]));
  }
}

// A control byte of 0 to 127 copies the next control + 1 bytes; -1 to -127 repeats the next byte 1
// - control times, so FE 41 (control -2) gives three bytes of 0x41. -128 does nothing.
void DecodePackBits(std::string_view d, RasterRow& row, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < d.size() && row.size() < maxBytes) {
    int control = static_cast<signed char>(d[i++]);
    if (control >= 0) {
      std::size_t count = std::min<std::size_t>(control + 1, d.size() - i);
      count = std::min(count, maxBytes - row.size());
      row.insert(row.end(), d.begin() + i, d.begin() + i + count);
      i += control + 1;
    } else if (control != -128) {
      if (i >= d.size()) break;
      std::size_t count = std::min<std::size_t>(1 - control, maxBytes - row.size());
      row.insert(row.end(), count, static_cast<std::uint8_t>(d[i++]));
    }
  }
}

// The row starts as a copy of the seed, and each command replaces up to 8 bytes of it. The top
// three bits hold the count less one, the low five the distance from the end of the last
// replacement: 0x42 skips 2 bytes and replaces 3. Empty data therefore repeats the seed row.
void DecodeDeltaRow(std::string_view d, const RasterRow& seed, RasterRow& row, std::size_t maxBytes) {
  row.assign(seed.begin(), seed.begin() + std::min(seed.size(), maxBytes));
  std::size_t pos = 0;
  std::size_t i = 0;
  while (i < d.size()) {
    unsigned char command = static_cast<unsigned char>(d[i++]);
    std::size_t count = (command >> 5) + 1u;
    std::size_t offset = command & 0x1F;
    // An offset of 31 goes on in the following bytes, up to and including the first that is not
    // 255: 31, 255, 4 makes 290.
    if (offset == 31) {
      while (i < d.size()) {
        unsigned char more = static_cast<unsigned char>(d[i++]);
        offset += more;
        if (more != 255) break;
      }
    }
    pos += offset;
    for (std::size_t k = 0; k < count && i < d.size(); ++k, ++i, ++pos) {
      // Bytes past the limit are still consumed, so that the next command is read from the right
      // place.
      if (pos >= maxBytes) continue;
      if (pos >= row.size()) row.resize(pos + 1, 0);
      row[pos] = static_cast<std::uint8_t>(d[i]);
    }
    if (pos > maxBytes) pos = maxBytes;
  }
}

}  // namespace

// `seed` and `row` must be different vectors, since `row` is emptied before the seed is read.
bool DecodeRasterRow(int mode, std::string_view data, const RasterRow& seed, RasterRow& row, std::size_t maxBytes) {
  row.clear();
  switch (mode) {
    case 0:
      row.assign(data.begin(), data.begin() + std::min(data.size(), maxBytes));
      return true;
    case 1:
      DecodeRunLength(data, row, maxBytes);
      return true;
    case 2:
      DecodePackBits(data, row, maxBytes);
      return true;
    case 3:
      DecodeDeltaRow(data, seed, row, maxBytes);
      return true;
    default:
      return false;
  }
}

void RasterGraphics::Start(const RasterStart& start) {
  start_ = start;
  active_ = true;
  rowCount_ = 0;
  planeInRow_ = 0;
  bytesHeld_ = 0;
  rows_.clear();
  // Planes() reads start_.palette, so start_ has to be set first. The compression mode is not
  // reset here and carries over from one picture to the next.
  seeds_.assign(Planes(), RasterRow{});
  currentRow_.assign(Planes(), RasterRow{});
}

int RasterGraphics::Planes() const {
  const Palette& p = start_.palette;
  switch (p.encoding) {
    case PixelEncoding::IndexedByPlane: return std::clamp(p.bitsPerIndex, 1, 8);
    case PixelEncoding::DirectByPlane: return 3;
    default: return 1;
  }
}

void RasterGraphics::TransferPlane(std::string_view data, bool lastPlane) {
  if (!active_) return;
  int planes = Planes();
  if (planeInRow_ < planes) {
    std::size_t maxBytes = 0;
    const Palette& p = start_.palette;
    int bits = p.encoding == PixelEncoding::DirectByPixel ? 24
               : p.encoding == PixelEncoding::IndexedByPixel ? p.bitsPerIndex : 1;
    // Rounds up to whole bytes: 100 pixels of one bit need 13.
    maxBytes = (static_cast<std::size_t>(std::max(start_.maxWidth, 1)) * bits + 7) / 8;
    RasterRow& row = currentRow_[planeInRow_];
    if (!DecodeRasterRow(compression_, data, seeds_[planeInRow_], row, maxBytes)) unsupportedSeen_ = true;
    seeds_[planeInRow_] = row;
    ++planeInRow_;
  }
  if (lastPlane) CompleteRow();
}

// rowCount_ rises even for a row that is not kept, because the cursor follows the rows sent.
// Planes that did not arrive stay empty in the stored row.
void RasterGraphics::CompleteRow() {
  ++rowCount_;
  bool fits = (start_.maxRows <= 0 || static_cast<int>(rows_.size()) < start_.maxRows) &&
              (start_.sourceHeight <= 0 || static_cast<int>(rows_.size()) < start_.sourceHeight);
  std::size_t bytes = 0;
  for (const auto& r : currentRow_) bytes += r.size();
  if (fits && bytesHeld_ + bytes <= start_.byteBudget) {
    rows_.push_back(currentRow_);
    bytesHeld_ += bytes;
  } else if (fits) {
    rows_.emplace_back();  // over budget: the row stays blank
  }
  for (auto& r : currentRow_) r.clear();
  planeInRow_ = 0;
}

void RasterGraphics::SkipRows(int count) {
  if (!active_ || count <= 0) return;
  if (planeInRow_ > 0) CompleteRow();
  int limit = start_.maxRows > 0 ? start_.maxRows : 1 << 20;
  count = std::min(count, limit);
  for (int i = 0; i < count; ++i) {
    ++rowCount_;
    if (static_cast<int>(rows_.size()) < limit) rows_.emplace_back();
  }
  for (auto& s : seeds_) std::fill(s.begin(), s.end(), 0);
}

std::optional<RasterImage> RasterGraphics::Finish() {
  if (!active_) return std::nullopt;
  if (planeInRow_ > 0) CompleteRow();
  active_ = false;
  const Palette& p = start_.palette;
  int planes = Planes();
  int bitsPerPixel = p.encoding == PixelEncoding::DirectByPixel ? 24
                     : p.encoding == PixelEncoding::IndexedByPixel ? p.bitsPerIndex : 1;
  std::size_t widest = 0;
  for (const auto& row : rows_)
    for (const auto& plane : row) widest = std::max(widest, plane.size());
  // Without a given width the widest plane decides: 13 bytes at one bit make 104 pixels, 30 bytes
  // at 24 bits make 10.
  int width = start_.sourceWidth > 0 ? start_.sourceWidth : static_cast<int>(widest * 8 / bitsPerPixel);
  width = std::min(width, std::max(start_.maxWidth, 0));
  int height = static_cast<int>(rows_.size());
  // A picture with too many pixels loses rows at the bottom and keeps its width.
  if (width > 0 && static_cast<std::size_t>(width) * height > start_.maxPixels)
    height = static_cast<int>(start_.maxPixels / width);
  if (width <= 0 || height <= 0 || widest == 0) {
    rows_.clear();
    return std::nullopt;
  }
  RasterImage image;
  image.x = start_.x;
  image.y = start_.y;
  image.pixelWidth = image.pixelHeight = start_.pixelSize;
  image.width = width;
  image.height = height;
  image.colour = start_.foreground;
  image.opaque = !start_.transparent;
  auto bitAt = [](const RasterRow& r, std::size_t bit) -> unsigned {
    std::size_t byte = bit >> 3;
    return byte < r.size() ? (r[byte] >> (7 - (bit & 7))) & 1u : 0u;
  };
  if (planes == 1 && bitsPerPixel == 1) {
    image.mask = true;
    std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    image.pixels.assign(stride * height, 0);
    for (int y = 0; y < height; ++y) {
      // A blank row has no plane 0 to index; its mask bits stay zero.
      if (rows_[y].empty()) continue;
      const RasterRow& r = rows_[y][0];
      std::copy_n(r.begin(), std::min(stride, r.size()), image.pixels.begin() + y * stride);
      // Clears the padding bits after the last pixel: a width of 10 has a stride of 2 and keeps
      // the top two bits (0xC0) of the second byte.
      if (width % 8 && r.size() >= stride) image.pixels[y * stride + stride - 1] &= 0xFF << (8 - width % 8);
    }
  } else {
    image.mask = false;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    static const RasterRow kEmpty;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Rgb c = kWhite;
        auto plane = [&](int i) -> const RasterRow& {
          return rows_[y].size() > static_cast<std::size_t>(i) ? rows_[y][i] : kEmpty;
        };
        switch (p.encoding) {
          case PixelEncoding::IndexedByPlane: {
            unsigned index = 0;
            // Plane 0 supplies the lowest bit: planes reading 1, 0, 1 give index 5.
            for (int i = 0; i < planes; ++i) index |= bitAt(plane(i), x) << i;
            if (index < p.entries.size()) c = p.entries[index];
            break;
          }
          case PixelEncoding::IndexedByPixel: {
            unsigned index = 0;
            for (int b = 0; b < bitsPerPixel; ++b) index = (index << 1) | bitAt(plane(0), std::size_t(x) * bitsPerPixel + b);
            if (index < p.entries.size()) c = p.entries[index];
            break;
          }
          case PixelEncoding::DirectByPlane: {
            double v[3];
            for (int i = 0; i < 3; ++i) v[i] = bitAt(plane(i), x) ? 1.0 : 0.0;
            c = p.cmy ? Rgb{1 - v[0], 1 - v[1], 1 - v[2]} : Rgb{v[0], v[1], v[2]};
            break;
          }
          case PixelEncoding::DirectByPixel: {
            const RasterRow& r = plane(0);
            std::size_t at = std::size_t(x) * 3;
            std::array<double, 3> v{};
            // Bytes that a short row lacks are filled in so that they add no ink: 0 for CMY, 255
            // for RGB.
            for (int i = 0; i < 3; ++i) v[i] = at + i < r.size() ? r[at + i] : (p.cmy ? 0 : 255);
            c = p.cmy ? Rgb{1 - v[0] / 255, 1 - v[1] / 255, 1 - v[2] / 255} : Rgb{v[0] / 255, v[1] / 255, v[2] / 255};
            break;
          }
        }
        std::uint8_t* px = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        bool paper = c == kWhite && start_.transparent;
        px[0] = static_cast<std::uint8_t>(c.r * 255 + 0.5);
        px[1] = static_cast<std::uint8_t>(c.g * 255 + 0.5);
        px[2] = static_cast<std::uint8_t>(c.b * 255 + 0.5);
        px[3] = paper ? 0 : 255;
      }
    }
  }
  rows_.clear();
  return image;
}

}  // namespace zorv::pcl
