// What follows the main window's width: the letterhead previews fill their
// panel, the HTML preview lies over the message text, and the first columns
// of the translation grid and the last of the variables grid take up what
// the window has beyond its designed width.
#pragma once

#include <optional>

namespace zorv {

struct PaneRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const PaneRect&) const = default;
};

// The designed width of the main window.
inline constexpr int kDesignedWindowWidth = 820;

struct ResizedLayout {
  int PreviewWidth = 0, PreviewHeight = 0;  // WB1, WB2 and WB3: the size of Panel4
  std::optional<PaneRect> HtmlPreview;      // WebBrowser1; none while a form or company switch runs
  int CommandGridColumn1 = 0, CommandGridColumn2 = 0;
  int ColorGridColumn11 = 0;
};

// The layout for a window `windowWidth` wide (FormResize); `panel4` and
// `messageText` are where those stand now.
ResizedLayout ResizedWindowLayout(int windowWidth, PaneRect panel4, PaneRect messageText, bool switchInProgress);

}  // namespace zorv
