#include "platform/gsresident/conversion_plan.h"

#include <string_view>

namespace zorv::gsresident {
namespace {

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// "-sName=value" and "-sName#value" (Ghostscript takes both); the value, or nullopt.
std::optional<std::string> SwitchValue(std::string_view arg, std::string_view name) {
  for (const char* kind : {"-s", "-d"}) {
    const std::string head = std::string(kind) + std::string(name);
    if (StartsWith(arg, head) && arg.size() > head.size() && (arg[head.size()] == '=' || arg[head.size()] == '#'))
      return std::string(arg.substr(head.size() + 1));
  }
  return std::nullopt;
}

// Switches that only set up the interpreter; any other "-" argument is left
// to a Ghostscript process.
bool IsSetUpSwitch(std::string_view a) {
  if (a == "-q" || a == "-P" || a == "-P-") return true;
  if (a.size() > 2 && (StartsWith(a, "-d") || StartsWith(a, "-D") || StartsWith(a, "-s") || StartsWith(a, "-S") ||
                       StartsWith(a, "-g") || StartsWith(a, "-r") || StartsWith(a, "-I")))
    return true;
  return StartsWith(a, "--permit-file-");
}

}  // namespace

std::optional<ConversionPlan> PlanConversion(const std::vector<std::string>& args, std::string& reason) {
  ConversionPlan plan;
  bool output = false;
  std::string device;
  auto refuse = [&](std::string why) {
    reason = std::move(why);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-c") {
      std::string code;
      std::size_t j = i + 1;
      for (; j < args.size() && !(args[j].size() > 1 && args[j][0] == '-'); ++j) code += (code.empty() ? "" : " ") + args[j];
      plan.Steps.push_back({ConversionStep::Kind::RunCode, code});
      i = j - 1;
      continue;
    }
    if (a == "-f") continue;  // ends "-c" code; what follows is an input
    if (StartsWith(a, "-f")) {
      plan.Steps.push_back({ConversionStep::Kind::RunFile, a.substr(2)});
      continue;
    }
    if (a.empty() || a[0] != '-') {
      plan.Steps.push_back({ConversionStep::Kind::RunFile, a});
      continue;
    }
    if (!plan.Steps.empty()) return refuse("a switch after the input: " + a);
    if (a == "-o") {
      if (i + 1 >= args.size()) return refuse("-o without a file");
      plan.OutputFile = args[++i];
      output = true;
      plan.Switches.push_back("-dBATCH");
      plan.Switches.push_back("-dNOPAUSE");
      continue;
    }
    if (auto file = SwitchValue(a, "OutputFile"); file && StartsWith(a, "-s")) {
      plan.OutputFile = *file;
      output = true;
      continue;
    }
    if (!IsSetUpSwitch(a)) return refuse("an option only a Ghostscript process takes: " + a);
    if (auto d = SwitchValue(a, "DEVICE"); d && StartsWith(a, "-s")) device = *d;
    plan.Switches.push_back(a);
  }
  if (!output || plan.OutputFile.empty()) return refuse("no output file");
  if (plan.OutputFile.find('%') != std::string::npos || plan.OutputFile == "-" || plan.OutputFile[0] == '|')
    return refuse("not one output file: " + plan.OutputFile);
  if (device != "pdfwrite") return refuse("device " + (device.empty() ? std::string("(default)") : device));
  if (plan.Steps.empty()) return refuse("no input");
  return plan;
}

}  // namespace zorv::gsresident
