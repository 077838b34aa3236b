// Window tests' layout check: the controls a user sees on a page lie inside
// it, and none covers another.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

namespace zorv::test {

inline QRect RectIn(QWidget* w, QWidget* page) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }

inline bool Within(QWidget* ancestor, QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p == ancestor) return true;
  return false;
}

// What is wrong with `controls` on `page` (named `where` in the texts): a
// control outside the page or wider than `width`, two controls on top of
// each other (a control inside another is not).
inline std::vector<std::string> LayoutFaults(QWidget* page, const std::vector<QWidget*>& controls, int width,
                                             const std::string& where) {
  std::vector<std::string> faults;
  for (QWidget* c : controls) {
    const QRect r = RectIn(c, page);
    if (!page->rect().contains(r)) faults.push_back(c->objectName().toStdString() + " leaves " + where);
    if (r.right() > width) faults.push_back(c->objectName().toStdString() + " is cut off on " + where);
  }
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      if (Within(controls[i], controls[j]) || Within(controls[j], controls[i])) continue;
      if (RectIn(controls[i], page).intersects(RectIn(controls[j], page)))
        faults.push_back(controls[i]->objectName().toStdString() + " overlaps " +
                         controls[j]->objectName().toStdString() + " on " + where);
    }
  return faults;
}

}  // namespace zorv::test
