// The libraries a job loads only when it needs them: one that cannot be
// loaded, or that lacks a function, gives the caller a clear error and no
// crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ocr/ocr_engine.h"
#include "platform/ocr/tesseract_library.h"

namespace zorv {
namespace {

// What a caller gets without the library: the error text, or "" when the
// call did not fail.
template <class Error>
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(RunTimeLibraries, MissingLibraryGivesAClearError) {
  struct Case {
    const char* library;
    const char* fileName;                        // the real one
    std::function<bool(const char*)> load;       // the loader, on a given file
    std::function<std::string()> withoutLibrary; // the wrapped module's error
    std::string error;
  };
  const Case cases[] = {
      {"tesseract", ocr::kTesseractFileName,
       [](const char* fileName) {
         ocr::TesseractLibrary library;
         return ocr::LoadTesseract(fileName, library);
       },
       [] { return ErrorOf<ocr::OcrError>([] { ocr::OcrEngine engine("eng", nullptr); }); },
       "The OCR library libtesseract cannot be loaded"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.load(c.fileName)) << c.library;
    EXPECT_FALSE(c.load("libzorv-no-such-library.so.1")) << c.library;
    // Found, but without the functions asked for.
    EXPECT_FALSE(c.load("libc.so.6")) << c.library;
    EXPECT_EQ(c.withoutLibrary(), c.error) << c.library;
  }
}

}  // namespace
}  // namespace zorv
