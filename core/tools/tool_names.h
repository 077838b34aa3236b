// The logical names under which callers ask the tool runner for a tool.
// Names written the Windows way ("zorvgs\pdftk.exe") are read as these.
#pragma once

#include <string>
#include <string_view>

namespace zorv::tools {

inline constexpr std::string_view Ghostscript = "gswin32x";
inline constexpr std::string_view PclInterpreter = "pcl6";
inline constexpr std::string_view Pdftk = "zorvgs/pdftk";
inline constexpr std::string_view PdftkDirect = "pdftk";
inline constexpr std::string_view TextExtractor = "zorvgs/pd146n";
inline constexpr std::string_view PdfToText = "pdftotext";
inline constexpr std::string_view ByteReplace = "zorvgs/gsar";
inline constexpr std::string_view PdfPrint = "zorvgs/pdfp";
inline constexpr std::string_view CommandShell = "cmd";
// Rich text (labels, extra documents) to PDF: "--to=pdf -o <pdf> <rtf>".
inline constexpr std::string_view RtfRenderer = "abiword";

// "zorvgs\pdftk.exe" -> "zorvgs/pdftk": '\' as '/', without ".exe" (any case).
std::string NormaliseToolName(std::string_view name);

}  // namespace zorv::tools
