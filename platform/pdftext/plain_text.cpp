#include "platform/pdftext/plain_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pdftext/host.h"
#include "platform/pdftext/mupdf_document.h"

namespace zorv::pdftext {
namespace {

struct Fragment {
  float x0, x1, baseline, height;
  int chars;
  std::string text;
};

// A line of structured text as one fragment.
Fragment FragmentOf(const fz_stext_line* line) {
  Fragment f{line->bbox.x0, line->bbox.x1, line->bbox.y1, line->bbox.y1 - line->bbox.y0, 0, {}};
  if (line->first_char) f.baseline = line->first_char->origin.y;
  for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
    Host().AppendPrintableUtf8(f.text, ch->c == '\t' ? ' ' : ch->c);
    ++f.chars;
  }
  return f;
}

// Rows of fragments sharing a baseline, top to bottom, each left to right,
// placed in columns of the page's typical character width.
std::string LayoutPage(std::vector<Fragment> fragments) {
  if (fragments.empty()) return {};
  float width = 0;
  int chars = 0;
  float lineHeight = 0;
  for (const Fragment& f : fragments) {
    width += f.x1 - f.x0;
    chars += f.chars;
    lineHeight += f.height;
  }
  const float pitch = chars > 0 && width > 0 ? width / chars : 6.0f;
  lineHeight = std::max(lineHeight / fragments.size(), 1.0f);
  std::sort(fragments.begin(), fragments.end(), [](const Fragment& a, const Fragment& b) {
    return a.baseline != b.baseline ? a.baseline < b.baseline : a.x0 < b.x0;
  });
  std::vector<std::vector<Fragment>> rows;
  for (Fragment& f : fragments) {
    if (!rows.empty() && std::fabs(f.baseline - rows.back().front().baseline) < 0.5f * std::max(f.height, 1.0f))
      rows.back().push_back(std::move(f));
    else
      rows.push_back({std::move(f)});
  }
  std::string out;
  float previousBaseline = rows.front().front().baseline;
  for (auto& row : rows) {
    std::sort(row.begin(), row.end(), [](const Fragment& a, const Fragment& b) { return a.x0 < b.x0; });
    // Empty lines for a vertical gap of whole lines.
    int gap = static_cast<int>(std::lround((row.front().baseline - previousBaseline) / lineHeight)) - 1;
    for (int i = 0; i < std::min(gap, 4); ++i) out += "\r\n";
    previousBaseline = row.front().baseline;
    std::string line;
    std::size_t column = 0;
    for (const Fragment& f : row) {
      std::size_t want = static_cast<std::size_t>(std::max(0L, std::lround(f.x0 / pitch)));
      if (column > 0 && want <= column) want = column + 1;
      line.append(want > column ? want - column : 0, ' ');
      line += f.text;
      column = std::max(want, column) + static_cast<std::size_t>(f.chars);
    }
    out += line + "\r\n";
  }
  return out;
}

}  // namespace

std::string ExtractPlainText(const std::string& pdfPath, PlainTextMode mode, bool pageBreaks,
                             const std::string& password) {
  MupdfDocument doc(pdfPath, password);
  fz_context* ctx = doc.context();
  std::string out;
  for (int index = 0; index < doc.pageCount(); ++index) {
    MupdfPage page(doc, index);
    fz_stext_page* text = nullptr;
    fz_var(text);
    fz_stext_options options{};
    fz_try(ctx) { text = fz_new_stext_page_from_page(ctx, page.get(), &options); }
    fz_catch(ctx) { text = nullptr; }
    std::vector<Fragment> fragments;
    if (text) {
      for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) fragments.push_back(FragmentOf(line));
      }
      fz_drop_stext_page(ctx, text);
    }
    if (mode == PlainTextMode::Layout) {
      out += LayoutPage(std::move(fragments));
    } else {
      for (const Fragment& f : fragments) out += f.text + "\r\n";
    }
    if (pageBreaks) out += "\f";
  }
  return out;
}

}  // namespace zorv::pdftext
