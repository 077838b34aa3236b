#include "delivery/print/viewer_print_job.h"

#include <filesystem>
#include <stdexcept>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/settings/derived_settings.h"

namespace zorv {
namespace {

// A value of a quoted argument or a TAB field: it cannot end its field.
std::string FieldValue(std::string_view value) {
  std::string text(value);
  ReplaceAllExact(text, "\"", "'");
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

void Write(const std::string& path, const std::string& bytes) {
  if (!WriteWholeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string ViewerCommandLine(const Process& rt, std::string_view printer, std::string_view title,
                              std::string_view base) {
  const std::string file = std::filesystem::path(std::string(base)).filename().string() + ".pdf";
  return GhostscriptFitOption(rt.settings) + "-ghostscript \"../common/gswin32x.exe\" -color -printer \"" +
         FieldValue(printer) + "\" -title \"" + FieldValue(title) + "\" -copies 1 \"Print/" + file + "\"";
}

void WriteViewerCommandJob(const std::string& base, const std::string& line) { Write(base + ".txt", line + "\r\n"); }

void WriteViewerTabJob(const std::string& base, std::string_view title, std::string_view type,
                       std::string_view printer, const std::string& companion) {
  Write(base + ".rtf", companion);
  Write(base + ".txt", FieldValue(title) + "\t" + std::string(type) + "\t" + FieldValue(printer));
}

}  // namespace zorv
