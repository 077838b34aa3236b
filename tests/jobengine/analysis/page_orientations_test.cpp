// Which pages a target turns, when its document cannot be measured.
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "jobengine/analysis/page_orientations.h"

namespace zorv::test {
namespace {

class PageOrientationsTest : public CoreTest {
 protected:
  PageOrientationsTest() { rt.settings.setValue(S::LogLevel_Value, 4); }
};

TEST_F(PageOrientationsTest, ADocumentThatCannotBeMeasuredTurnsNothingAndSaysWhy) {
  WriteFile(home.file("broken.pdf"), "not a PDF");
  for (const char* name : {"none.pdf", "broken.pdf"}) {
    EXPECT_TRUE(PageOrientationRanges(rt, home.file(name), true).empty()) << name;
    EXPECT_NE(LogText().find("Page orientations not read: "), std::string::npos) << name;
    std::filesystem::remove(home.file("zorvlog/log.txt"));
  }
}

}  // namespace
}  // namespace zorv::test
