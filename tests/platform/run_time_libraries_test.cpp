// The libraries a job loads only when it needs them: one that cannot be
// loaded, or that lacks a function, gives the caller a clear error and no
// crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/canvas/canvas_svg.h"
#include "platform/canvas/rsvg_library.h"
#include "platform/net/curl_library.h"
#include "platform/net/curl_session.h"
#include "platform/ocr/ocr_engine.h"
#include "platform/ocr/tesseract_library.h"
#include "platform/tts/espeak_library.h"
#include "platform/tts/tts_error.h"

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
      {"librsvg", canvas::kRsvgFileName,
       [](const char* fileName) {
         canvas::RsvgLibrary library;
         return canvas::LoadRsvg(fileName, library);
       },
       [] {
         std::string error;
         EXPECT_FALSE(canvas::DrawSvgFile(nullptr, nullptr, "page.svg", 0, 0, 100, 100, error));
         return error;
       },
       "The drawing library librsvg cannot be loaded"},
      {"espeak-ng", tts::kEspeakFileName,
       [](const char* fileName) {
         tts::EspeakLibrary library;
         return tts::LoadEspeak(fileName, library);
       },
       [] { return ErrorOf<tts::TtsError>([] { tts::LoadedEspeak(nullptr); }); },
       "The speech library libespeak-ng cannot be loaded"},
      {"libcurl", net::kCurlFileName,
       [](const char* fileName) {
         net::CurlLibrary library;
         return net::LoadCurl(fileName, library);
       },
       [] {
         net::CurlSession session(nullptr);
         std::string error;
         EXPECT_FALSE(session.Configure("http://127.0.0.1:9/", {}, error));
         const net::TransferResult result = session.Perform();
         EXPECT_FALSE(result.ok());
         EXPECT_EQ(result.Error, error);
         return error;
       },
       "The network library libcurl cannot be loaded"},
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
