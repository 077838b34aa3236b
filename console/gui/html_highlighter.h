// Colours for HTML source in the body editor: tags, attribute names, quoted
// values, entities and comments (which may run over several lines).
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace zorv {

class HtmlHighlighter : public QSyntaxHighlighter {
 public:
  explicit HtmlHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat tag_, attribute_, value_, entity_, comment_;
};

}  // namespace zorv
