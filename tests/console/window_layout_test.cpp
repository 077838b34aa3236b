// How the previews and grid columns follow the main window's width.
#include "console/window_layout.h"

#include <gtest/gtest.h>

namespace zorv::test {
namespace {

TEST(ResizedWindowLayout, GridColumnsShareTheExtraWidthInWholePixels) {
  const struct {
    int width;
    int command1, command2, colour11;
  } cases[] = {
      {820, 134, 173, 284},   // as designed
      {1280, 440, 326, 744},  // 460 more: 306 and 153
      {821, 134, 173, 285},   // one pixel more goes to neither column
      {819, 134, 173, 283},   // nor is one pixel less taken from them: the division cuts towards zero
      {700, 54, 133, 164},
  };
  for (const auto& c : cases) {
    const ResizedLayout layout = ResizedWindowLayout(c.width, {}, {}, false);
    EXPECT_EQ(layout.CommandGridColumn1, c.command1) << c.width;
    EXPECT_EQ(layout.CommandGridColumn2, c.command2) << c.width;
    EXPECT_EQ(layout.ColorGridColumn11, c.colour11) << c.width;
  }
}

TEST(ResizedWindowLayout, PreviewsFillTheirPanelAndTheHtmlPreviewCoversTheMessageOutsideASwitch) {
  const PaneRect panel4{5, 6, 640, 480};
  const PaneRect message{10, 20, 300, 200};
  const ResizedLayout layout = ResizedWindowLayout(1000, panel4, message, false);
  EXPECT_EQ(layout.PreviewWidth, 640);
  EXPECT_EQ(layout.PreviewHeight, 480);
  ASSERT_TRUE(layout.HtmlPreview);
  EXPECT_EQ(*layout.HtmlPreview, (PaneRect{10, 20, 298, 165}));
  EXPECT_FALSE(ResizedWindowLayout(1000, panel4, message, true).HtmlPreview);
}

}  // namespace
}  // namespace zorv::test
