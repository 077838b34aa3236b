#include "platform/pdf/plain/update_tail.h"

#include <algorithm>

namespace zorv::pdf {
namespace {

// The unit in which a write reaches the file whole even when the writer is
// killed: one page of the page cache.
constexpr std::size_t kFilePage = 4096;

}  // namespace

void UpdateTail::Place(int number, int generation, std::string_view text) {
  entries_.push_back({number, generation, static_cast<long long>(base_) + static_cast<long long>(text_.size())});
  text_ += text;
}

void UpdateTail::PlaceWithinFilePage(int number, int generation, std::string_view text) {
  const std::size_t at = static_cast<std::size_t>(base_) + text_.size();
  if (text.size() < kFilePage && at / kFilePage != (at + text.size() - 1) / kFilePage)
    text_ += std::string(kFilePage - at % kFilePage - 1, ' ') + "\n";
  Place(number, generation, text);
}

std::string UpdateTail::Finish(std::string_view entries, long long previous) {
  std::sort(entries_.begin(), entries_.end(),
            [](const XrefEntry& a, const XrefEntry& b) { return a.Number < b.Number; });
  const long long xrefAt = static_cast<long long>(base_) + static_cast<long long>(text_.size());
  std::string tail = std::move(text_);
  tail += XrefSection(entries_);
  tail += "trailer\n<<";
  tail += entries;
  tail += " /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return tail;
}

}  // namespace zorv::pdf
