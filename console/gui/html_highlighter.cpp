/*
 * Colours HTML one line at a time, laying formats over each other: tags, attribute names, quoted
 * values, entities, then comments. A later format replaces an earlier one, so the order of the
 * passes matters. The block state carries an open comment from one line to the next.
 */
#include "console/gui/html_highlighter.h"

#include <QRegularExpression>

namespace zorv {
namespace {

constexpr int kInComment = 1;

}  // namespace

HtmlHighlighter::HtmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  tag_.setForeground(QColor(0, 0, 160));
  tag_.setFontWeight(QFont::Bold);
  attribute_.setForeground(QColor(160, 0, 0));
  value_.setForeground(QColor(0, 110, 0));
  entity_.setForeground(QColor(128, 0, 128));
  comment_.setForeground(QColor(110, 110, 110));
  comment_.setFontItalic(true);
}

void HtmlHighlighter::highlightBlock(const QString& text) {
  static const QRegularExpression tagPattern(R"(</?[A-Za-z!][^>\s]*|/?>)");
  static const QRegularExpression attributePattern(R"(\s([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=)");
  static const QRegularExpression valuePattern(R"("[^"]*"|'[^']*')");
  static const QRegularExpression entityPattern(R"(&[#A-Za-z0-9]+;)");
  for (auto it = tagPattern.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), tag_);
  }
  // Only group 1 is coloured, leaving out the space before the name and the equals sign.
  for (auto it = attributePattern.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    setFormat(static_cast<int>(m.capturedStart(1)), static_cast<int>(m.capturedLength(1)), attribute_);
  }
  for (auto it = valuePattern.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), value_);
  }
  for (auto it = entityPattern.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), entity_);
  }
  // Comments last: nothing inside one is a tag.
  setCurrentBlockState(0);
  // A line that follows an open comment starts inside it, at 0, without needing its own opening
  // mark.
  int start = previousBlockState() == kInComment ? 0 : static_cast<int>(text.indexOf("<!--"));
  while (start >= 0) {
    const int end = static_cast<int>(text.indexOf("-->", start));
    if (end < 0) {
      // Qt highlights the next line again when this state changes, so opening or closing a comment
      // recolours the lines below. An empty line keeps the comment open too.
      setCurrentBlockState(kInComment);
      setFormat(start, static_cast<int>(text.size()) - start, comment_);
      break;
    }
    // In "a <!-- b --> c" the marks stand at 2 and 9, so 10 characters are coloured and the search
    // goes on from 12.
    setFormat(start, end + 3 - start, comment_);
    start = static_cast<int>(text.indexOf("<!--", end + 3));
  }
}

}  // namespace zorv
