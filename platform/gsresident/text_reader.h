// How the converter reads a converted document's text for a job that asks
// for it (ConversionRequest::TextOptions). The converter program gives it
// (the text library is none of this piece's): each template loads it once
// as its interpreter starts, and a job's child reads with what was loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorv::gsresident {

struct TextReader {
  // Loads and readies the reading in the calling process; false when it
  // cannot (its jobs then get no text, and read it themselves).
  bool (*Load)() = nullptr;
  // The text extractor's pages for its arguments (options, the PDF, "-"),
  // relative names taken in `folder`; nullopt when it cannot read the PDF.
  std::optional<std::vector<std::string>> (*Read)(const std::vector<std::string>& args,
                                                  const std::string& folder) = nullptr;
};

}  // namespace zorv::gsresident
