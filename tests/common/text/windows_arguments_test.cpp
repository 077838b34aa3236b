#include <gtest/gtest.h>

#include "common/text/windows_arguments.h"

namespace zorv {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* text;
  Args expected;
};

TEST(SplitWindowsArguments, FollowsTheCRuntimeRules) {
  const SplitCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  lead   trail  ", {"lead", "trail"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(""  x)", {"", "x"}},
      {R"(-sOutputFile#"/tmp/a b.pdf" -f)", {"-sOutputFile#/tmp/a b.pdf", "-f"}},
      {R"(pre"quoted mid"post)", {"prequoted midpost"}},
      {R"(a\\b c\d)", {R"(a\\b)", R"(c\d)"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("C:\dir\\" next)", {R"(C:\dir\)", "next"}},
      {R"("say ""hi""" x)", {R"(say "hi")", "x"}},
      {R"("unterminated text)", {"unterminated text"}},
      {R"("-s1 1 1 1 scol  L 0" "-r 0" "in.ps" "out.pcl")", {"-s1 1 1 1 scol  L 0", "-r 0", "in.ps", "out.pcl"}},
      {R"("/t/a.pdf" input_pw "pw"  dump_data output "/t/temp.txt" dont_ask)",
       {"/t/a.pdf", "input_pw", "pw", "dump_data", "output", "/t/temp.txt", "dont_ask"}},
      {R"(-c "<</Orientation 3>> setpagedevice" -f)", {"-c", "<</Orientation 3>> setpagedevice", "-f"}},
      {"-J@PJL SET PAPER=A4", {"-J@PJL", "SET", "PAPER=A4"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWindowsArguments(c.text), c.expected) << c.text;
}

TEST(QuoteWindowsArgument, RoundTripsThroughTheSplitter) {
  const char* values[] = {"", "plain", "with blank", R"(q"uote)", R"(trail\)", R"(a\\"b)", R"(C:\dir\)", "\"\"", "ä ö"};
  for (const char* v : values) {
    Args got = SplitWindowsArguments("x " + QuoteWindowsArgument(v) + " y");
    ASSERT_EQ(got.size(), 3u) << v;
    EXPECT_EQ(got[1], v);
  }
}

}  // namespace
}  // namespace zorv
