/*
 * Prints literals made by PostScriptString through a real Ghostscript and compares the output with
 * the original bytes, among them unbalanced brackets, backslashes and line ends.
 */
#include "common/text/postscript_text.h"

#include <gtest/gtest.h>

#include "common/process/process_runner.h"

namespace zorv {
namespace {

// Ghostscript reads each literal back as exactly the bytes it was made of.
TEST(PostScriptString, GhostscriptReadsBackEveryByte) {
  std::string everyByte;
  // Starts at 1 because the program text travels as a process argument, which ends at the first
  // NUL.
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  const std::string cases[] = {"/tmp/plain/output.pdf", "un(balanced", "closes) early) (", "back\\slash\\",
                               "line\nend\r\nand cr\r", everyByte};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ProcessRequest request;
    request.Arguments = {"gs", "-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-c",
                         PostScriptString(text) + " print flush quit"};
    request.Timeout = std::chrono::seconds(30);
    const ProcessResult r = RunProcess(request);
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    EXPECT_EQ(r.Output, text);
  }
}

}  // namespace
}  // namespace zorv
