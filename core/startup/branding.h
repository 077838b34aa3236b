// The brand chosen by the executable's name: its names, the file prefix of
// every settings, table, log and viewer file, its mode, and the texts of the
// main window it changes.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// Web addresses kept in the profile (the maker's and one per brand).
inline constexpr std::string_view kMakerWebAddress = "https://www.scrivane.example";

// What a brand adds to the product: nothing; ERP users and delivery-status
// rows (first brand); document-management links (second brand); e-invoices
// (the invoice brands, with sub-mode 1 or 2).
enum class BrandKind : int { None = 0, Erp = 1, DocumentLinks = 2, Invoice = 3 };

struct BrandProfile {
  std::string BrandName = "Scrivane";
  std::string DisplayName = "Scrivane ZORV";
  std::string WebAddress = std::string(kMakerWebAddress);
  std::string DisplayNameUpper = "SCRIVANE ZORV";
  std::string DisplayNameLower = "scrivane zorv";
  std::string PortBase = "SCRIVANEH";
  std::string FilePrefix = "scrivanezorv";
  std::string ShortName = "scrivane";
  // What the application and the main window are called.
  std::string ApplicationTitle = "Scrivane ZORV\u00AE";
  std::string WindowCaption = "Scrivane ZORV\u00AE";
  // The console's version label of the invoice brands.
  std::string VersionText;
  // Product words in the window's texts: none, both ("scrivane zorv" and
  // "scrivane"), or only the full product name.
  enum class TextRule { Unchanged, AllProductWords, FullProductName } Texts = TextRule::Unchanged;
  BrandKind BrandMode = BrandKind::None;
  int BrandSubMode = 0;
  bool PartnerBrand = false;
  // The executable the profile was chosen by.
  std::string ExecutablePath;
};

// A text of the main window (hint, caption, title, filter) as the brand
// shows it: "scrivane zorv" and then "scrivane" replaced, letter case
// ignored, by the short name.
std::string BrandedText(const BrandProfile& brand, std::string_view text);

// A balloon hint's text: under a path that names the partner ("ubro"),
// "Scrivane ZORV" and then "Scrivane" become the partner's name.
std::string BrandHintText(std::string_view executablePath, std::string_view text);

// Case-insensitive replace-all that goes on searching after each replacement.
std::string ReplaceAllNoCase(std::string_view text, std::string_view search, std::string_view replacement);

// "Build <n>": the build number compiled into every program (the last part
// of the project's version), the same for each executable.
std::string BuildNumberText(std::string_view executablePath);

}  // namespace zorv
