/*
 * Looks up paper sizes by code or name and turns their dot measures into page geometry in units.
 * One table serves both lookups and MakeGeometry, so a new size needs a PaperSize value and a row
 * here.
 */
#include "platform/pcl/pcl_page_geometry.h"

#include <array>
#include <cctype>
#include <string>

namespace zorv::pcl {
namespace {

struct PaperInfo {
  PaperSize paper;
  int pclCode;
  std::string_view name;
  std::string_view otherName;
  // In dots at 300 per inch, as printers describe their logical pages.
  int width;
  int length;
  int portraitOffset;
  int landscapeOffset;
};

constexpr std::array<PaperInfo, 12> kPapers = {{
    {PaperSize::Letter, 2, "LETTER", "", 2550, 3300, 75, 60},
    {PaperSize::Legal, 3, "LEGAL", "", 2550, 4200, 75, 60},
    {PaperSize::Executive, 1, "EXECUTIVE", "", 2175, 3150, 75, 60},
    {PaperSize::Ledger, 6, "LEDGER", "11X17", 3300, 5100, 75, 60},
    {PaperSize::A3, 27, "A3", "", 3507, 4960, 71, 59},
    {PaperSize::A4, 26, "A4", "", 2480, 3507, 71, 59},
    {PaperSize::A5, 25, "A5", "", 1748, 2480, 71, 59},
    {PaperSize::B5, 100, "B5", "JISB5", 2078, 2952, 71, 59},
    {PaperSize::Com10, 81, "COM10", "COM_10", 1237, 2850, 75, 60},
    {PaperSize::Monarch, 80, "MONARCH", "", 1162, 2250, 75, 60},
    {PaperSize::DL, 90, "DL", "", 1299, 2598, 71, 59},
    {PaperSize::C5, 91, "C5", "", 1913, 2704, 71, 59},
}};

// 24 units per dot: Letter's 2550 dots become 61200 units, or 8.5 inches.
constexpr double kUnitsPerDot300 = kUnitsPerInch / 300.0;

}  // namespace

std::optional<PaperSize> PaperFromPclCode(int code) {
  for (const auto& p : kPapers)
    if (p.pclCode == code) return p.paper;
  return std::nullopt;
}

std::optional<PaperSize> PaperFromName(std::string_view name) {
  std::string upper;
  for (char c : name)
    if (c != ' ' && c != '\t') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& p : kPapers)
    if (upper == p.name || (!p.otherName.empty() && upper == p.otherName)) return p.paper;
  return std::nullopt;
}

PageGeometry MakeGeometry(PaperSize paper, bool landscape) {
  // Starting at Letter keeps the pointer valid if a size has no row.
  const PaperInfo* info = &kPapers[0];
  for (const auto& p : kPapers)
    if (p.paper == paper) info = &p;
  PageGeometry g;
  g.landscape = landscape;
  double w = info->width * kUnitsPerDot300;
  double l = info->length * kUnitsPerDot300;
  if (landscape) {
    g.pageWidth = l;
    g.pageLength = w;
    g.logicalOffset = info->landscapeOffset * kUnitsPerDot300;
  } else {
    g.pageWidth = w;
    g.pageLength = l;
    g.logicalOffset = info->portraitOffset * kUnitsPerDot300;
  }
  // The same margin is taken off both sides: Letter portrait gives 61200 - 2 * 1800 = 57600 units,
  // 8 inches.
  g.logicalWidth = g.pageWidth - 2 * g.logicalOffset;
  return g;
}

}  // namespace zorv::pcl
