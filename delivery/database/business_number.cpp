#include "delivery/database/business_number.h"

namespace zorv {
namespace {

// The text from `from` up to the next '<'.
std::string CellText(std::string_view page, std::size_t from) {
  const std::size_t end = page.find('<', from);
  return std::string(page.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

}  // namespace

bool CheckBusinessNumber(std::string_view number) {
  if (number.empty()) return true;
  if (number.size() != 11) return false;
  static constexpr int kWeights[11] = {10, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  long sum = 0;
  for (std::size_t i = 0; i < 11; ++i) {
    if (number[i] < '0' || number[i] > '9') return false;
    sum += kWeights[i] * (number[i] - '0' - (i == 0 ? 1 : 0));
  }
  return sum % 89 == 0;
}

BusinessRegisterEntry ParseBusinessRegisterPage(std::string_view page) {
  constexpr std::string_view kCell = "<td align=\"left\">";
  BusinessRegisterEntry entry;
  if (std::size_t at = page.find(kCell); at != std::string_view::npos) entry.CompanyName = CellText(page, at + kCell.size());
  const std::size_t label = page.find("Locality of Registered Office");
  if (label == std::string_view::npos) return entry;
  const std::size_t cell = page.find(kCell, label);
  if (cell == std::string_view::npos) return entry;
  const std::string locality = CellText(page, cell + kCell.size());
  const std::size_t n = locality.size();
  entry.Suburb = n > 9 ? locality.substr(0, n - 9) : std::string();
  entry.State = n >= 8 ? locality.substr(n - 8, 3) : std::string();
  entry.Postcode = n >= 4 ? locality.substr(n - 4) : locality;
  return entry;
}

}  // namespace zorv
