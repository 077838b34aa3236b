#include "peers/xlrd_reader.h"

#include <gtest/gtest.h>

#include "common/process/process_runner.h"

namespace zorv::test {

namespace {
constexpr const char* kReader = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=sys.argv[2] == '1')
for sheet in book.sheets():
    print('sheet ' + sheet.name)
    for r in range(sheet.nrows):
        print('\t'.join(str(c.value) for c in sheet.row(r)))
if sys.argv[2] == '1':
    print('fonts %d' % len(book.font_list))
)";
}  // namespace

std::string ReadWorkbookWithXlrd(const std::string& file, bool formatting) {
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", "-c", kReader, file, formatting ? "1" : "0"};
  request.Environment = {"PYTHONIOENCODING=utf-8"};
  request.Timeout = std::chrono::seconds(30);
  const ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

}  // namespace zorv::test
