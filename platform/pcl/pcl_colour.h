// PCL 5 colour: the palette (simple colour modes or one configured by
// ESC *v#W), colour components assigned to palette entries, the foreground
// colour, and the shading and pattern levels of fills and text.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/pcl/pcl_page_model.h"

namespace zorv::pcl {

enum class PixelEncoding { IndexedByPlane = 0, IndexedByPixel = 1, DirectByPlane = 2, DirectByPixel = 3 };

struct Palette {
  std::vector<Rgb> entries{kWhite, kBlack};
  bool cmy = false;
  PixelEncoding encoding = PixelEncoding::IndexedByPlane;
  int bitsPerIndex = 1;
  std::array<int, 3> bitsPerPrimary{1, 1, 1};
  std::array<double, 3> blackReference{0, 0, 0};
  std::array<double, 3> whiteReference{1, 1, 1};
  bool fixed = true;  // palettes of the simple colour modes cannot be changed
};

class ColourState {
 public:
  void Reset();

  void SimpleColour(int mode);                   // ESC *r#U: 1, 3 or -3
  void ConfigureImageData(std::string_view data);  // ESC *v#W
  void SetComponent(int which, double value);    // ESC *v#A, #B, #C
  void AssignIndex(int index);                   // ESC *v#I
  void SelectForeground(int index);              // ESC *v#S
  void PushPalette();                            // ESC *p0P
  void PopPalette();                             // ESC *p1P

  const Palette& palette() const { return palette_; }
  Rgb Foreground() const { return foreground_; }
  // A direct colour from raw component values of the current configuration.
  Rgb DirectColour(const std::array<double, 3>& components) const;

 private:
  Palette palette_;
  Rgb foreground_ = kBlack;
  std::array<double, 3> components_{0, 0, 0};
  std::vector<Palette> stack_;
};

// The tint PCL prints for a shading percentage (printers know eight levels).
double ShadingLevel(double percent);
// `colour` printed at a tint of `level` (0 paper, 1 full colour).
Rgb Tint(const Rgb& colour, double level);

}  // namespace zorv::pcl
