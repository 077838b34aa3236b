// Paper sizes and the logical page PCL places text on. Lengths are in
// "units" of 1/7200 inch, which every PCL measure (dots at any resolution,
// decipoints, 1/48 and 1/120 inch) divides into exactly.
#pragma once

#include <optional>
#include <string_view>

namespace zorv::pcl {

inline constexpr double kUnitsPerInch = 7200.0;
inline constexpr double kUnitsPerPoint = 100.0;

enum class PaperSize { Letter, Legal, Executive, Ledger, A3, A4, A5, B5, Com10, Monarch, DL, C5 };

// ESC &l#A page size codes.
std::optional<PaperSize> PaperFromPclCode(int code);
// Job-control paper names ("A4", "LETTER", "11x17"; any letter case).
std::optional<PaperSize> PaperFromName(std::string_view name);

struct PageGeometry {
  double pageWidth = 0;      // of the sheet as it lies in the job's orientation
  double pageLength = 0;
  double logicalOffset = 0;  // left edge of the logical page from the sheet's left edge
  double logicalWidth = 0;
  bool landscape = false;
};

PageGeometry MakeGeometry(PaperSize paper, bool landscape);

}  // namespace zorv::pcl
