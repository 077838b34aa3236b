#include "console/window_layout.h"

namespace zorv {

ResizedLayout ResizedWindowLayout(int windowWidth, PaneRect panel4, PaneRect messageText, bool switchInProgress) {
  ResizedLayout layout;
  layout.PreviewWidth = panel4.Width;
  layout.PreviewHeight = panel4.Height;
  if (!switchInProgress)
    layout.HtmlPreview = PaneRect{messageText.Left, messageText.Top, messageText.Width - 2, messageText.Height - 35};
  // Two thirds of the extra width to the first column, one third to the
  // second, in whole pixels (a narrower window takes it back alike).
  const int extra = windowWidth - kDesignedWindowWidth;
  layout.CommandGridColumn1 = extra * 2 / 3 + 134;
  layout.CommandGridColumn2 = extra / 3 + 173;
  layout.ColorGridColumn11 = windowWidth - 536;
  return layout;
}

}  // namespace zorv
