// The programs load our shared libraries from their own folder: the program
// folder works wherever it is copied, and the port program also when CUPS
// starts it through a link in its backend folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPrograms = {"scrivanezorv", "zorvtool", "zorvpcl", "zorvconverter", "zorvgs/redrun"};

// What the loader would map for `program`: "name => path" lines.
std::string LoadedLibraries(const std::string& program) {
  ProcessRequest request;
  request.Arguments = {program};
  request.Environment = {"LD_TRACE_LOADED_OBJECTS=1"};
  request.Timeout = std::chrono::seconds(30);
  return RunProcess(request).Output;
}

// The program's own library path, as its dynamic section gives it.
std::string LibraryPath(const std::string& program) {
  ProcessRequest request;
  request.Arguments = {"readelf", "--dynamic", program};
  request.Timeout = std::chrono::seconds(30);
  const std::string dynamic = RunProcess(request).Output;
  const std::string tag = "Library runpath: [";
  const std::size_t at = dynamic.find(tag);
  if (at == std::string::npos) return "";
  const std::size_t from = at + tag.size();
  return dynamic.substr(from, dynamic.find(']', from) - from);
}

// The program folder with its programs and our libraries, copied elsewhere.
void CopyProgramFolder(const std::string& to) {
  const fs::path bin = fs::path(test::BinPath("zorvtool")).parent_path();
  for (const std::string& program : kPrograms) {
    fs::create_directories(fs::path(to + "/" + program).parent_path());
    fs::copy_file(bin / program, to + "/" + program);
  }
  for (const auto& entry : fs::directory_iterator(bin))
    if (entry.path().extension() == ".so") fs::copy_file(entry.path(), to + "/" + entry.path().filename().string());
}

// The job program and the tool open our text and signing libraries when
// they need them: the loader looks for them in the program's own folder.
TEST(ProgramFolder, ProgramsLoadOurLibrariesFromTheirOwnFolder) {
  test::TempFolder copy;
  CopyProgramFolder(copy.path());
  for (const std::string& program : kPrograms) {
    const std::string loaded = LoadedLibraries(copy.file(program));
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << program << ":\n" << loaded;
    EXPECT_EQ(loaded.find("not found"), std::string::npos) << program << ":\n" << loaded;
    if (program == "scrivanezorv" || program == "zorvtool") {
      EXPECT_EQ(LibraryPath(copy.file(program)), "$ORIGIN") << program;
    }
  }
}

TEST(ProgramFolder, ThePortProgramRunsThroughALinkInTheBackendFolder) {
  test::TempFolder copy, backends;
  CopyProgramFolder(copy.path());
  fs::create_symlink(copy.file("zorvgs/redrun"), backends.file("zorv"));
  EXPECT_EQ(LoadedLibraries(backends.file("zorv")).find("not found"), std::string::npos);
  // Without arguments a backend describes itself, as CUPS asks it to.
  ProcessRequest request;
  request.Arguments = {backends.file("zorv")};
  request.Timeout = std::chrono::seconds(30);
  const ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output.rfind("direct zorv ", 0), 0u) << r.Output;
}

}  // namespace
}  // namespace zorv
