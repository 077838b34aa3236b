#include "jobengine/paths/openable_output.h"

#include <filesystem>
#include <string>

#include "common/text/text_helpers.h"

namespace zorv {

bool IsOpenableOutput(std::string_view path) {
  const std::string extension = ToLower(std::filesystem::path(std::string(path)).extension().string());
  for (std::string_view known : {".pdf", ".tif", ".tiff", ".xml", ".xls", ".txt", ".csv", ".htm", ".html", ".rtf",
                                 ".mp3", ".wav"})
    if (extension == known) return true;
  return false;
}

}  // namespace zorv
