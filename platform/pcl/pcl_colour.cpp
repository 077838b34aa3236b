/*
 * Keeps the colour state of a PCL job: the current palette, three pending components, a stack of
 * saved palettes and a foreground copied out of the palette. A configured palette is changed by
 * setting components and then assigning an index; the foreground follows only when an index is
 * selected afterwards. Simple modes and new configurations replace the whole palette and turn the
 * foreground black.
 */
#include "platform/pcl/pcl_colour.h"

#include <algorithm>
#include <cmath>

namespace zorv::pcl {
namespace {

constexpr std::size_t kPaletteStackDepth = 16;

// The eight colours of the three-plane palettes, by index.
constexpr std::array<Rgb, 8> kRgbColours = {{
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1},
}};
constexpr std::array<Rgb, 8> kCmyColours = {{
    {1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0},
}};

// Needs bitsPerIndex and cmy set beforehand. With 8 bits there are 256 entries: the first eight
// take the table's colours and the other 248 stay black.
void FillDefaults(Palette& p) {
  std::size_t size = std::size_t{1} << p.bitsPerIndex;
  p.entries.assign(size, kBlack);
  if (p.bitsPerIndex == 1) {
    p.entries[0] = kWhite;
    p.entries[1] = kBlack;
    return;
  }
  const auto& colours = p.cmy ? kCmyColours : kRgbColours;
  for (std::size_t i = 0; i < size && i < colours.size(); ++i) p.entries[i] = colours[i];
}

}  // namespace

void ColourState::Reset() {
  palette_ = Palette{};
  foreground_ = kBlack;
  components_ = {0, 0, 0};
  stack_.clear();
}

void ColourState::SimpleColour(int mode) {
  Palette p;
  if (mode == 3 || mode == -3) {
    p.cmy = mode == 3;
    p.bitsPerIndex = 3;
  } else {
    p.bitsPerIndex = 1;
  }
  FillDefaults(p);
  p.fixed = true;
  palette_ = p;
  foreground_ = kBlack;
}

void ColourState::ConfigureImageData(std::string_view data) {
  if (data.size() < 6) return;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
  Palette p;
  p.cmy = byte(0) == 1;
  int encoding = byte(1);
  p.encoding = encoding <= 3 ? static_cast<PixelEncoding>(encoding) : PixelEncoding::IndexedByPlane;
  p.bitsPerIndex = std::clamp<int>(byte(2), 1, 8);
  for (int i = 0; i < 3; ++i) {
    p.bitsPerPrimary[i] = std::clamp<int>(byte(3 + i), 1, 16);
    p.whiteReference[i] = std::ldexp(1.0, p.bitsPerPrimary[i]) - 1;
    p.blackReference[i] = 0;
  }
  // The references are 16-bit values, high byte first. A white equal to its black would leave no
  // range to scale by, so that primary keeps its default pair.
  if (data.size() >= 18 && byte(0) <= 1) {
    // Long form: white and black references of the three primaries.
    for (int i = 0; i < 3; ++i) {
      double white = (byte(6 + 2 * i) << 8) | byte(7 + 2 * i);
      double black = (byte(12 + 2 * i) << 8) | byte(13 + 2 * i);
      if (white != black) {
        p.whiteReference[i] = white;
        p.blackReference[i] = black;
      }
    }
  }
  if (p.encoding == PixelEncoding::DirectByPlane) p.bitsPerIndex = 3;
  if (p.encoding == PixelEncoding::DirectByPixel) p.bitsPerIndex = 1;
  FillDefaults(p);
  p.fixed = false;
  palette_ = p;
  foreground_ = kBlack;
}

// Scales each component between its black and white reference: 51 with references 0 and 255 gives
// 0.2, or 0.8 in a CMY palette, where the value is inverted.
Rgb ColourState::DirectColour(const std::array<double, 3>& c) const {
  std::array<double, 3> n{};
  for (int i = 0; i < 3; ++i) {
    double range = palette_.whiteReference[i] - palette_.blackReference[i];
    double v = range != 0 ? (c[i] - palette_.blackReference[i]) / range : 0;
    n[i] = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0);
    if (palette_.cmy) n[i] = 1 - n[i];
  }
  return {n[0], n[1], n[2]};
}

void ColourState::SetComponent(int which, double value) {
  if (which >= 0 && which < 3) components_[which] = value;
}

void ColourState::AssignIndex(int index) {
  if (!palette_.fixed && index >= 0 && static_cast<std::size_t>(index) < palette_.entries.size())
    palette_.entries[index] = DirectColour(components_);
  // The components are cleared even when the index is refused, so the next assignment starts from
  // zero.
  components_ = {0, 0, 0};
}

void ColourState::SelectForeground(int index) {
  if (palette_.entries.empty()) return;
  std::size_t n = palette_.entries.size();
  // An index past the end wraps round: 10 in a palette of eight selects entry 2. A negative one
  // selects entry 0.
  std::size_t i = index < 0 ? 0 : static_cast<std::size_t>(index) % n;
  foreground_ = palette_.entries[i];
}

void ColourState::PushPalette() {
  if (stack_.size() < kPaletteStackDepth) stack_.push_back(palette_);
}

// The foreground keeps its colour, as it is a copy and not an index into the palette.
void ColourState::PopPalette() {
  if (stack_.empty()) return;
  palette_ = stack_.back();
  stack_.pop_back();
}

double ShadingLevel(double percent) {
  // Written as a negation so that NaN gives 0 too, along with zero and negative percentages.
  if (!(percent > 0)) return 0;
  if (percent <= 2) return 0.02;
  if (percent <= 10) return 0.10;
  if (percent <= 20) return 0.15;
  if (percent <= 35) return 0.30;
  if (percent <= 55) return 0.45;
  if (percent <= 80) return 0.70;
  if (percent < 100) return 0.90;
  return 1.0;
}

Rgb Tint(const Rgb& c, double level) {
  level = std::clamp(level, 0.0, 1.0);
  return {1 - level * (1 - c.r), 1 - level * (1 - c.g), 1 - level * (1 - c.b)};
}

}  // namespace zorv::pcl
