// Pages drawn in colour for previews: the same page, the same size as in
// grey, its colours kept.
#include <gtest/gtest.h>

#include "common/files/whole_file.h"
#include "pdf_fixtures.h"
#include "platform/pdftext/page_images.h"
#include "platform/pdftext/text_module.h"

namespace zorv::test {
namespace {

// Writes a one-page PDF with a red square, draws it through PageRenderer in colour and in grey,
// and compares the sizes. It then draws it again through ModulePageRenderer, which must give the
// same bytes. At 36 dots per inch the 200 point page becomes 200 * 36 / 72 = 100 pixels a side.
TEST(PageColours, ARedSquareStaysRedAtTheGreyImagesSize) {
  const TempFolder folder;
  const std::string square = "1 0 0 rg 50 50 100 100 re f";
  const std::string path = folder.file("square.pdf");
  ASSERT_TRUE(WriteWholeFile(path, BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                                             test::StreamObject("", square)})));
  const pdftext::PageRenderer renderer(path);
  const pdftext::PageImage colour = renderer.RenderColour(0, 36);
  const pdftext::GreyImage grey = renderer.Render(0, 36);
  ASSERT_EQ(colour.Width, 100);
  ASSERT_EQ(colour.Height, 100);
  EXPECT_EQ(colour.Width, grey.Width);
  ASSERT_EQ(colour.Pixels.size(), 100u * 100u * 3u);
  // Pixels lie row by row, three bytes each in the order red, green, blue, so pixel (2, 2) starts
  // at (2 * 100 + 2) * 3 = 606.
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * colour.Width + x) * 3;
    return std::vector<int>{colour.Pixels[at], colour.Pixels[at + 1], colour.Pixels[at + 2]};
  };
  // The square runs from 50 to 150 points, which is pixels 25 to 75.
  EXPECT_EQ(pixel(50, 50), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(2, 2), (std::vector<int>{255, 255, 255}));
  // The loaded library draws the same.
  const pdftext::PageImage loaded = pdftext::ModulePageRenderer(path).RenderColour(0, 36);
  EXPECT_EQ(loaded.Pixels, colour.Pixels);
}

}  // namespace
}  // namespace zorv::test
