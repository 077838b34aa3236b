// Which pages to turn so that every page shows portrait (or landscape):
// one letter per page from its media box and /Rotate, folded into ranges of
// pages turned alike.
#include <vector>

#include "core/log/job_log.h"
#include "jobengine/analysis/page_orientations.h"
#include "platform/pdf/page_geometry.h"

namespace zorv {
namespace {

char Letter(const Process& rt, const pdf::PageGeometry& page, bool portrait) {
  const bool tall = page.Height > page.Width;
  auto turned = [&](char letter) { return portrait == tall ? letter : ' '; };
  switch (page.Rotate) {
    case 90:
      return turned('R');
    case 270:
      WriteLog(rt, "<</Rotate 270!!!!", LogDebug4);
      return turned('L');
    case 180:
      WriteLog(rt, "<</Rotate 180!!!!", LogDebug4);
      return turned('D');
    default: {
      const bool upright = page.Height >= page.Width;
      return upright == portrait ? ' ' : 'R';
    }
  }
}

pdf::Turn TurnOf(char letter) {
  switch (letter) {
    case 'R': return pdf::Turn::Right;
    case 'L': return pdf::Turn::Left;
    case 'D': return pdf::Turn::Down;
    default: return pdf::Turn::None;
  }
}

}  // namespace

std::vector<pdf::PageRange> PageOrientationRanges(const Process& rt, const std::string& pdfPath, bool portrait) {
  std::vector<pdf::PageGeometry> pages;
  try {
    pages = pdf::PageGeometries({pdfPath, ""});
  } catch (const std::exception& e) {
    // Pages that cannot be measured are left as they are.
    WriteLog(rt, std::string("Page orientations not read: ") + e.what(), LogDebug4);
    return {};
  }
  std::string letters;
  for (const pdf::PageGeometry& page : pages) letters.push_back(Letter(rt, page, portrait));
  std::vector<pdf::PageRange> ranges;
  bool turns = false;
  for (std::size_t first = 0; first < letters.size();) {
    std::size_t last = first;
    while (last + 1 < letters.size() && letters[last + 1] == letters[first]) ++last;
    pdf::PageRange range;
    range.From.n = static_cast<int>(first + 1);
    range.To.n = static_cast<int>(last + 1);
    range.turn = TurnOf(letters[first]);
    turns = turns || range.turn != pdf::Turn::None;
    ranges.push_back(range);
    first = last + 1;
  }
  return turns ? ranges : std::vector<pdf::PageRange>();
}

}  // namespace zorv
