// The bytes of an incremental update as they are made: objects placed one
// after another behind the file's own bytes, then their cross-reference
// section and the trailer.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf {

class UpdateTail {
 public:
  // An update behind the first `base` bytes of a file.
  explicit UpdateTail(off_t base) : base_(base) {}

  void Place(int number, int generation, std::string_view text);
  // The page tree's root: placed within one page of the file (padded
  // before where it would span two), so that a kill leaves it whole or not
  // at all.
  void PlaceWithinFilePage(int number, int generation, std::string_view text);
  // The update: what was placed, its cross-reference, and the trailer with
  // `entries` (" /Size ... /Root ...") and /Prev `previous`.
  std::string Finish(std::string_view entries, long long previous);

 private:
  off_t base_;
  std::string text_ = "\n";
  std::vector<XrefEntry> entries_;
};

}  // namespace zorv::pdf
