/*
 * Matches a file name against a mask by folding the case of both and filling a table of suffix
 * matches, so several stars cost no more than mask length times name length.
 */
#include "console/backup/dos_masks.h"

#include <vector>

#include "common/text/utf8_text.h"

namespace zorv::backup {

namespace {

std::u32string Folded(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    out += FoldCase(DecodeUtf8At(text, i, length));
    // A length of zero still moves on one byte, so the loop always ends.
    i += length ? length : 1;
  }
  return out;
}

}  // namespace

bool MatchesDosMask(std::string_view maskText, std::string_view nameText) {
  const std::u32string mask = Folded(maskText), name = Folded(nameText);
  const std::size_t m = mask.size(), n = name.size();
  // at[i][j]: mask from i matches name from j; filled from the ends.
  std::vector<std::vector<char>> at(m + 1, std::vector<char>(n + 1, 0));
  at[m][n] = 1;
  for (std::size_t i = m; i-- > 0;) {
    for (std::size_t j = n + 1; j-- > 0;) {
      const bool end = j == n;
      const char32_t c = mask[i];
      bool ok;
      if (c == U'*') ok = at[i + 1][j] || (!end && at[i][j + 1]);
      else if (c == U'?') ok = end || name[j] == U'.' ? at[i + 1][j] : at[i + 1][j + 1];
      else if (c == U'.') ok = end ? at[i + 1][j] : name[j] == U'.' && at[i + 1][j + 1];
      else ok = !end && name[j] == c && at[i + 1][j + 1];
      at[i][j] = ok;
    }
  }
  return at[0][0];
}

}  // namespace zorv::backup
