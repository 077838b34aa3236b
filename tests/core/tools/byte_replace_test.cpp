/*
 * Tests byte search-and-replace at three levels: decoding colon escapes, replacing in memory, and
 * whole runs from file to file through the tool runner. A run takes its search and replacement
 * text from -s and -r, reads the first file named and writes the result to the second. The
 * original input stays in place, so one job file can serve several runs.
 */
#include "core/tools/byte_replace.h"

#include <gtest/gtest.h>

#include "core/tools/tool_runner.h"
#include "tool_test_fixture.h"

namespace zorv {
namespace {

TEST(DecodeGsarBytes, ReadsColonEscapes) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // A colon and three decimal digits up to 255 give one byte, so :027 is 0x1B, while :256 and :12
  // stay as text. In ::027 the colon pair is taken first, which leaves 027 as plain digits.
  const Case cases[] = {
      {"plain", "plain"},
      {":027E", "\x1B" "E"},
      {"a::b", "a:b"},
      {":000x", std::string("\0x", 2)},
      {":255", "\xFF"},
      {":256", ":256"},
      {":12", ":12"},
      {"::027", ":027"},
      {"1 1 1 scol", "1 1 1 scol"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeGsarBytes(c.text), c.bytes) << c.text;
}

TEST(ReplaceBytes, ReplacesEveryOccurrenceOnce) {
  std::size_t count = 0;
  // Matches do not overlap: "aa" is found at 0 and 2, so the count is 2, not 3.
  EXPECT_EQ(ReplaceBytes("aaaa", "aa", "b", false, count), "bb");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ReplaceBytes("xAbx", "ab", "", true, count), "xx");
  EXPECT_EQ(ReplaceBytes("xAbx", "ab", "", false, count), "xAbx");
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ReplaceBytes(std::string("\0\x1B\0", 3), std::string("\x1B", 1), "E", false, count), std::string("\0E\0", 3));
}

class ByteReplaceTool : public test::ToolRuntimeTest {};

TEST_F(ByteReplaceTool, RunsThroughTheToolRunnerAsTheConversionCallsIt) {
  test::WriteFile(Temp("spoolfile.txt"), "0 0 m 1 1 1 1 scol  L 0 q\n1 1 1 1 scol  L 0 Q\n");
  RunTool(rt, rt.job, "zorvgs\\gsar.exe",
          "\"-s1 1 1 1 scol  L 0\" \"-r 0\" \"" + Temp("spoolfile.txt") + "\" \"" + Temp("temp.pcl") + "\"");
  EXPECT_EQ(test::ReadFile(Temp("temp.pcl")), "0 0 m  0 q\n 0 Q\n");
  // Escaped bytes, as the PCL patching writes them.
  test::WriteFile(Temp("job.pcl"), "\x1B&l1O~01|EN~text");
  RunTool(rt, rt.job, "zorvgs\\gsar.exe", "-s~01|EN~ -r:032:032:032:032:032:032:032 \"" + Temp("job.pcl") + "\" \"" +
                                      Temp("temp1.pcl") + "\"");
  EXPECT_EQ(test::ReadFile(Temp("temp1.pcl")), "\x1B&l1O       text");
  // Of the three colons after -r, the first two decode to one colon and the last stands for
  // itself, so the escape byte becomes two colons.
  RunTool(rt, rt.job, "zorvgs\\gsar.exe", "-s:027 -r::: \"" + Temp("job.pcl") + "\" \"" + Temp("temp2.pcl") + "\"");
  EXPECT_EQ(test::ReadFile(Temp("temp2.pcl")), "::&l1O~01|EN~text");
}

TEST_F(ByteReplaceTool, WritesNothingWithoutAnInput) {
  ByteReplaceOutcome r = RunByteReplace({"-sx", "-ry", Temp("missing"), Temp("out")}, "");
  EXPECT_FALSE(r.Succeeded);
  EXPECT_FALSE(std::filesystem::exists(Temp("out")));
  EXPECT_FALSE(RunByteReplace({"-s", "-ry", Temp("missing"), Temp("out")}, "").Succeeded);
}

}  // namespace
}  // namespace zorv
