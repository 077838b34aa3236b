// The brand chosen by the executable's name: display name, file prefix, mode.
#pragma once

#include <string>

namespace zorv {

struct BrandProfile {
  std::string DisplayName = "Scrivane ZORV";
  std::string FilePrefix = "scrivanezorv";
  int BrandMode = 0;
  int BrandSubMode = 0;
  bool PartnerBrand = false;
};

}  // namespace zorv
