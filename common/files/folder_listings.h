// Case-insensitive file look-ups in folders, each folder read once and read
// again only after it changed. A job asks the same few folders for a file
// of every line of text it classifies; listing a folder each time cost more
// than the rest of the analysis together.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

class FolderListings {
 public:
  // The name of an entry of `folder` that equals `name` ignoring case, the
  // first in name order when there are several (so the choice does not
  // depend on the order the folder lists its entries); nullopt when none.
  // A look-up changes only the cache, so callers may hold the object const.
  std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) const;

 private:
  struct Listing {
    timespec Modified{};
    std::vector<std::string> Names;  // in name order
  };
  mutable std::map<std::string, Listing> listings_;
};

}  // namespace zorv
