// What a logical tool name stands for on this system: a program started from
// an argument vector, or a tool carried out inside this process.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

enum class ToolKind {
  Ghostscript,     // outside: gs
  PclInterpreter,  // outside: zorvpcl beside our executable, or the site's own
  Pdftk,           // in process: platform/pdf
  TextExtractor,   // in process: platform/pdftext records
  PdfToText,       // in process: platform/pdftext plain text
  ByteReplace,     // in process
  PdfPrint,        // print requests
  CommandShell,    // only "/c del <files>", in process
  RtfRenderer,     // outside: abiword, at home in the job's folder
  Program,         // any other program, started by its name or path
};

struct ToolTarget {
  ToolKind Kind = ToolKind::Program;
  std::string Program;        // what is started (outside kinds), or the tool's name
  std::string WorkingFolder;  // also where relative names of in-process tools are taken
};

// The mapping for an already normalised tool name.
ToolTarget MapTool(const Process& rt, const JobState& job, const std::string& tool);

bool RunsInProcess(ToolKind kind);

}  // namespace zorv
