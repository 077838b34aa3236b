#include "platform/pcl/pcl_command_line.h"

#include <cstddef>
#include <string_view>

namespace zorv::pcl {
namespace {

// The value of "-s<name>=<value>" or "-s<name>#<value>", when the switch is that one.
bool SwitchValue(std::string_view argument, std::string_view name, std::string& value) {
  if (argument.size() < name.size() + 3 || argument.substr(0, 2) != "-s" || argument.substr(2, name.size()) != name)
    return false;
  char joint = argument[2 + name.size()];
  if (joint != '=' && joint != '#') return false;
  value = std::string(argument.substr(3 + name.size()));
  return true;
}

void ApplyJobControlText(std::string_view text, JobDefaults& defaults) {
  // Several job-control lines may share one -J switch, separated by ";".
  while (!text.empty()) {
    std::size_t cut = text.find(';');
    std::string_view line = text.substr(0, cut);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    ApplyJobControlLine(line, defaults);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
}

}  // namespace

PclCommandLine ParsePclCommandLine(const std::vector<std::string>& arguments) {
  PclCommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view a = arguments[i];
    std::string value;
    if (SwitchValue(a, "DEVICE", value)) {
      line.device = value;
    } else if (SwitchValue(a, "OutputFile", value)) {
      line.outputFile = value;
    } else if (a.substr(0, 2) == "-J") {
      std::string_view text = a.substr(2);
      if (text.empty() && i + 1 < arguments.size()) text = arguments[++i];
      ApplyJobControlText(text, line.defaults);
    } else if (a == "-o" && i + 1 < arguments.size()) {
      line.outputFile = arguments[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // -d, -s, -q, -Z and the like: nothing for this renderer to do.
    } else if (!a.empty()) {
      line.inputs.emplace_back(a);
    }
  }
  return line;
}

}  // namespace zorv::pcl
