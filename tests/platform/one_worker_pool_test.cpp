// The text library shares its pages out on its program's one worker pool,
// and with the tuning switch off every page is read on the calling thread,
// to the same records. The pool and the switch are the whole process's, so
// each case starts this program again for the probe below, in a process of
// its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process/process_runner.h"
#include "common/process/worker_threads.h"
#include "pdf_fixtures.h"
#include "platform/pdftext/text_module.h"
#include "test_support.h"

namespace zorv::pdftext {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbePdf = "ZORV_TEST_POOL_PDF";
constexpr const char* kProbeFindings = "ZORV_TEST_POOL_FINDINGS";
constexpr const char* kProbe = "WorkerPoolProbe.DISABLED_ReadsThroughTheLoadedLibrary";

int Tasks() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Not a case of its own: the cases below start it with a document and a
// file for its findings. As the job program does, it starts the worker
// threads, loads the text library and warms its page readers, then reads
// the document; it counts its threads after each step.
TEST(WorkerPoolProbe, DISABLED_ReadsThroughTheLoadedLibrary) {
  const char* pdf = std::getenv(kProbePdf);
  const char* findings = std::getenv(kProbeFindings);
  if (!pdf || !findings) GTEST_SKIP() << "started by the cases below";
  std::ostringstream out;
  out << Tasks();
  StartWorkerThreads();
  out << " " << Tasks();
  const TextModule& text = LoadedText(LoadTextModule(kTextModuleFileName));
  text.WarmPageReaders();
  out << " " << Tasks();
  const std::vector<PageRecords> pages = text.ExtractTextRecords(pdf, "", nullptr, 0);
  out << " " << Tasks() << "\n" << FormatTextRecords(pages);
  test::WriteFile(findings, out.str());
}

struct Findings {
  std::vector<int> Tasks;  // at start, after the threads' start, after the warming, after the reading
  std::string Records;
};

// 96 pages of 12 lines: enough for every thread the machine gives.
std::string WriteStatement(const test::TempFolder& folder) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int page = 1; page <= 96; ++page) {
    const int object = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(object) + " 0 R ";
    std::ostringstream content;
    for (int line = 0; line < 12; ++line)
      content << "BT /F1 10 Tf " << (line % 2 ? "1 0 0" : "0 0 0") << " rg 1 0 0 1 50 " << 780 - line * 14
              << " Tm (Page " << page << " line " << line << " 12.50) Tj ET\n";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(object + 1) + " 0 R >>");
    objects.push_back(test::StreamObject("", content.str()));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 96 >>";
  const std::string path = folder.file("statement.pdf");
  test::WriteFile(path, test::BuildPdf(objects));
  return path;
}

Findings RunProbe(const std::string& pdf, const std::string& tuning) {
  const test::TempFolder folder;
  ProcessRequest request;
  request.Arguments = {fs::read_symlink("/proc/self/exe").string(), std::string("--gtest_filter=") + kProbe,
                       "--gtest_also_run_disabled_tests"};
  request.Environment = {std::string(kProbePdf) + "=" + pdf, std::string(kProbeFindings) + "=" + folder.file("found"),
                         "ZORV_TUNING=" + tuning};
  const ProcessResult result = RunProcess(request);
  EXPECT_EQ(result.ExitCode, 0) << result.Output << result.Errors;
  std::istringstream found(test::ReadFile(folder.file("found")));
  Findings f;
  for (int i = 0, n = 0; i < 4 && found >> n; ++i) f.Tasks.push_back(n);
  found.ignore(1);
  f.Records.assign(std::istreambuf_iterator<char>(found), {});
  return f;
}

TEST(OneWorkerPool, TheTextLibraryReadsOnItsProgramsThreads) {
  const test::TempFolder folder;
  const Findings on = RunProbe(WriteStatement(folder), "on");
  ASSERT_EQ(on.Tasks.size(), 4u);
  EXPECT_EQ(on.Tasks[0], 1);
  // The library's warming and reading start no thread of their own.
  EXPECT_EQ(on.Tasks[2], on.Tasks[1]);
  EXPECT_EQ(on.Tasks[3], on.Tasks[1]);
  EXPECT_LE(on.Tasks[1], static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 1);
  EXPECT_NE(on.Records.find("Page 96 line 11 12.50"), std::string::npos);
}

TEST(OneWorkerPool, TuningOffReadsTheSameRecordsOnTheCallingThread) {
  const test::TempFolder folder;
  const std::string pdf = WriteStatement(folder);
  const Findings off = RunProbe(pdf, "off");
  EXPECT_EQ(off.Tasks, (std::vector<int>{1, 1, 1, 1}));
  const Findings on = RunProbe(pdf, "on");
  EXPECT_FALSE(off.Records.empty());
  EXPECT_EQ(off.Records, on.Records);
}

}  // namespace
}  // namespace zorv::pdftext
