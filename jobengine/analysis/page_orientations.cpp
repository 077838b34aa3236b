// Which pages to turn so that every page shows portrait (or landscape):
// one letter per page from its media box and /Rotate, folded into pdftk
// ranges such as " 1-3 4R 5-6".
#include <vector>

#include "core/log/job_log.h"
#include "jobengine/analysis/page_orientations.h"
#include "platform/pdf/page_geometry.h"

namespace zorv {
namespace {

char Letter(Runtime& rt, const pdf::PageGeometry& page, bool portrait) {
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

}  // namespace

std::string PageOrientations(Runtime& rt, const std::string& pdfPath, bool portrait) {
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
  std::string result;
  bool turns = false;
  for (std::size_t first = 0; first < letters.size();) {
    std::size_t last = first;
    while (last + 1 < letters.size() && letters[last + 1] == letters[first]) ++last;
    result += " " + std::to_string(first + 1);
    if (last > first) result += "-" + std::to_string(last + 1);
    if (letters[first] != ' ') {
      result.push_back(letters[first]);
      turns = true;
    }
    first = last + 1;
  }
  return turns ? result : std::string();
}

}  // namespace zorv
