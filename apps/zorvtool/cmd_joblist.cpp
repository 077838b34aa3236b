// Loads a saved job list as the console does and prints its rows and the
// channel counters.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "core/log/job_list_archive.h"

namespace zorv::tool {
namespace {

const ToolCommandRegistrar joblistCommand{{"joblist", "ARCHIVE", [](const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage("joblist");
  JobListModel model;
  if (!LoadJobLog(a[0], model)) {
    std::cerr << "zorvtool: cannot read " << a[0] << "\n";
    return 1;
  }
  for (const JobListRow& row : model.Rows) {
    std::cout << row.Icon;
    for (const std::string& column : row.Columns) std::cout << '\t' << column;
    std::cout << '\n';
  }
  const JobChannelCounters& c = model.Counters;
  std::cout << "PrintDigits " << c.Print << "\nVoiceDigits " << c.Voice << "\nEmailDigits " << c.Email
            << "\nFaxDigits " << c.Fax << "\nArchiveDigits " << c.Archive << "\nXMLDigits " << c.Xml
            << "\nSMSDigits " << c.Sms << "\nErrorDigits " << c.Error << "\n";
  return 0;
}}};

}  // namespace
}  // namespace zorv::tool
