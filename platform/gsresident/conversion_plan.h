// A Ghostscript argument vector split the way a resident converter runs it:
// the switches an interpreter is started with, the output file (which the
// converter names itself and moves into place at the end), and the steps run
// in the started interpreter (files and "-c" code, in order). Argument
// vectors of another shape are left to a Ghostscript process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorv::gsresident {

struct ConversionStep {
  enum class Kind { RunFile, RunCode } kind = Kind::RunFile;
  std::string Text;  // the file, or the code
};

struct ConversionPlan {
  std::vector<std::string> Switches;  // in order, without the output file
  std::string OutputFile;             // as named
  std::vector<ConversionStep> Steps;
};

// nullopt, with the reason, for arguments a started interpreter cannot take
// as they are: a switch after the first input, no single output file (none,
// standard output, "%d" page files), a device other than pdfwrite, no input,
// or options that do not convert (-h, -v, @files, "--" arguments).
std::optional<ConversionPlan> PlanConversion(const std::vector<std::string>& args, std::string& reason);

}  // namespace zorv::gsresident
