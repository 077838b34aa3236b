// Libraries opened at run time: a missing file or function leaves the
// library unusable instead of a table with holes.
#include "common/process/run_time_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zorv {
namespace {

TEST(RunTimeLibrary, LoadsOnlyWhatIsThere) {
  struct Case {
    const char* what;
    const char* fileName;
    const char* function;
    bool loaded;
    bool complete;
  };
  const Case cases[] = {
      {"library and function present", "libc.so.6", "strlen", true, true},
      {"function missing", "libc.so.6", "zorvNoSuchFunction", true, false},
      {"library missing", "libzorv-no-such-library.so.1", "strlen", false, false},
      {"path to a missing file", "/nonexistent/libc.so.6", "strlen", false, false},
  };
  for (const Case& c : cases) {
    RunTimeLibrary library(c.fileName);
    decltype(&std::strlen) function = &std::strlen;
    library.Resolve(function, c.function);
    EXPECT_EQ(library.Loaded(), c.loaded) << c.what;
    EXPECT_EQ(library.Complete(), c.complete) << c.what;
    EXPECT_EQ(function != nullptr, c.complete) << c.what;
    if (function) {
      EXPECT_EQ(function("four"), 4u) << c.what;
    }
  }
}

}  // namespace
}  // namespace zorv
