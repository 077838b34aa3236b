// The one way the main program starts an outside tool: callers name the tool
// by its logical name (core/tools/tool_names.h) and pass one parameter text in the
// form the job engine writes (Windows command-line quoting). The runner maps
// the name, carries out print requests and pdftk's preparations, runs the
// tool (in process, or as a program started from an argument vector with a
// time limit) and, with "Switch tracing on", copies what the tool reported
// into the job log. A tool that could not be started or that a limit
// stopped is logged whatever the tracing. Most callers judge success by the
// files the tool leaves; the result says what happened for those that must
// say why.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"
#include "core/tools/print_request.h"
#include "core/tools/tool_result.h"

namespace zorv {

ToolResult RunTool(const Process& rt, JobState& job, std::string_view tool, std::string_view parameters);

// Copies what a tool reported into the job log, a " - " line for each line
// (the tracing of the runner and of the job's own PDF steps).
void LogToolOutput(const Process& rt, const std::string& output);

// Prints a PDF of the job's own steps through the printing tool.
ToolResult RunPrintJob(const Process& rt, JobState& job, const PrintJob& print);

// Runs the tool with relative names taken in `folder` ("*.pdf" merges).
ToolResult RunToolInFolder(const Process& rt, const JobState& job, std::string_view tool, std::string_view parameters,
                           std::string_view folder);

// Inserts ` input_pw "<DefaultOwnerPassword>"` after the first input unless
// the parameters hold "input_pw" or the password is blank. With several
// inputs it goes after the last one, once for each input, so that no input
// is read as a password.
std::string AddOwnerPassword(const Process& rt, std::string_view parameters);

// Whether a pdftk parameter text names a file in UNC form (quoted, starting
// "\\" or "//"): such a request is staged by StageUncPdfFiles.
bool NamesUncFile(std::string_view parameters);

// pdftk requests naming files in UNC form ("\\server\share\..." or
// "//server/share/..."): inputs are copied into the job's folder as
// inp<k>.pdf, an output is written there as outp1.pdf and copied back. True
// when the request was run here.
bool StageUncPdfFiles(const Process& rt, JobState& job, std::string_view parameters);

// The parameter text with every password (input_pw, owner_pw, user_pw,
// -sPDFPassword) shown as "****", for log lines.
std::string MaskToolSecrets(std::string_view parameters);

}  // namespace zorv
