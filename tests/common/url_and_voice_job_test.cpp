// Query values, URLs with their secrets hidden, and the voice job file that
// the voice program reads back.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/url_text.h"
#include "common/handover/voice_job_file.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(UrlEncodeText, BlanksBecomePlusAndEveryOtherByteButLettersAndDigitsIsEscaped) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Hello & co", "Hello+%26+co"},
      {"abcXYZ019", "abcXYZ019"},
      {"a+b=c/d?e", "a%2bb%3dc%2fd%3fe"},
      {"-._~", "%2d%2e%5f%7e"},
      {"\xE2\x82\xAC 5", "%e2%82%ac+5"},
      {"", ""},
      {"line\r\nbreak", "line%0d%0abreak"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncodeText(c.in), c.out) << c.in;
}

TEST(MaskUrlSecrets, PasswordsOfTheQueryAndTheUserPartAreHidden) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"http://127.0.0.1:8099/send?to=0031612345678&text=Hi&pw=s3cret",
       "http://127.0.0.1:8099/send?to=0031612345678&text=Hi&pw=****"},
      {"https://gw/x?user=bob&Password=a%26b&apikey=k1&token=t&sig=zz#frag",
       "https://gw/x?user=bob&Password=****&apikey=****&token=****&sig=****#frag"},
      {"http://bob:hunter2@gw.example/send?text=pw", "http://bob:****@gw.example/send?text=pw"},
      {"http://gw.example/send?pwd=&to=1", "http://gw.example/send?pwd=&to=1"},
      {"http://gw.example/send?text=a@b:c", "http://gw.example/send?text=a@b:c"},
      {"no url at all", "no url at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUrlSecrets(c.in), c.out) << c.in;
}

TEST(VoiceJobFile, TheReaderTakesBackWhatTheWriterWrote) {
  struct Case {
    VoiceJob job;
    std::string text;  // the file's content
    VoiceJob read;
  } cases[] = {
      {{"0031612345678", "dutch", "Hallo wereld"}, "0031612345678\r\ndutch\r\nHallo wereld\r\n",
       {"0031612345678", "dutch", "Hallo wereld"}},
      {{"06", "", "two\r\nlines"}, "06\r\nDEFAULT\r\ntwo  lines\r\n", {"06", "DEFAULT", "two  lines"}},
      {{"06\n7", " ", "x"}, "06 7\r\nDEFAULT\r\nx\r\n", {"06 7", "DEFAULT", "x"}},
  };
  test::TempFolder dir;
  for (const Case& c : cases) {
    EXPECT_EQ(VoiceJobFileText(c.job), c.text);
    const std::string path = dir.file("3-port000001.txt");
    ASSERT_TRUE(WriteVoiceJobFile(path, c.job));
    const VoiceJob read = ParseVoiceJobFile(test::ReadFile(path));
    EXPECT_EQ(read.Number, c.read.Number);
    EXPECT_EQ(read.Voice, c.read.Voice);
    EXPECT_EQ(read.Text, c.read.Text);
  }
  // Nothing but the job itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A reader accepts LF line ends too.
  EXPECT_EQ(ParseVoiceJobFile("1\nv\nsome text\n").Text, "some text");
}

}  // namespace
}  // namespace zorv
