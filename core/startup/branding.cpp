#include "core/startup/brand_selection.h"
#include "core/startup/branding.h"

#include <filesystem>
#include <string>

#include "build_number.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

enum class Routine { First, Second, Invoice };

struct BrandEntry {
  std::string_view executable;  // lower case, as on Windows
  Routine routine;
  std::string_view name;
  std::string_view webAddress;
  BrandKind mode;
};

constexpr BrandEntry kBrands[] = {
    {"mervolt.exe", Routine::First, "Mervolt", "https://www.mervolt.example", BrandKind::Erp},
    {"scrivanepro.exe", Routine::Second, "ScrivanePRO", "https://www.scrivanepro.example", BrandKind::DocumentLinks},
    {"bilvane.exe", Routine::Invoice, "Bilvane", "https://www.bilvane.example", BrandKind::Invoice},
    {"hestrel.exe", Routine::Invoice, "Hestrel", "https://www.hestrel.example", BrandKind::Invoice},
};

constexpr std::string_view kRegistered = "\u00AE";

// The executable's file name; Linux names carry no ".exe", so a name
// without an extension is compared as if it had one.
std::string ExecutableKey(std::string_view path) {
  std::string name = ToLower(std::filesystem::path(std::string(path)).filename().string());
  return EndsWithIgnoreCase(name, ".exe") ? name : name + ".exe";
}

void ApplyProfile(BrandProfile& b, const BrandEntry& e, std::string_view executablePath) {
  const std::string name(e.name);
  b.WebAddress = std::string(e.webAddress);
  b.BrandMode = e.mode;
  b.BrandSubMode = 0;
  b.Texts = e.routine == Routine::Second ? BrandProfile::TextRule::FullProductName
                                         : BrandProfile::TextRule::AllProductWords;
  b.BrandName = b.DisplayName = b.ShortName = name;
  b.DisplayNameUpper = ToUpper(name);
  b.DisplayNameLower = ToLower(name);
  b.PortBase = ToUpper(name) + "H";
  b.FilePrefix = ToLower(name);
  b.ApplicationTitle = name + std::string(kRegistered);
  b.WindowCaption = b.DisplayName + std::string(kRegistered);
  if (e.routine != Routine::Invoice) return;
  const std::string build = BuildNumberText(executablePath);
  if (ToLower(name) == "hestrel") {
    b.ApplicationTitle = b.DisplayName + " - Hestrel" + std::string(kRegistered);
    b.WindowCaption = b.DisplayName + " - BETA";
    b.VersionText = name + " - " + build + " - powered by Scrivane ZORV";
    b.BrandSubMode = 2;
  } else {
    b.VersionText = name + " " + build;
    b.BrandSubMode = 1;
  }
}

}  // namespace

std::string ReplaceAllNoCase(std::string_view text, std::string_view search, std::string_view replacement) {
  return ReplacedIgnoreCase(std::string(text), search, replacement);
}

std::string BrandedText(const BrandProfile& brand, std::string_view text) {
  if (brand.Texts == BrandProfile::TextRule::Unchanged) return std::string(text);
  std::string out = ReplaceAllNoCase(text, "scrivane zorv", brand.ShortName);
  if (brand.Texts == BrandProfile::TextRule::AllProductWords) out = ReplaceAllNoCase(out, "scrivane", brand.ShortName);
  return out;
}

std::string BrandHintText(std::string_view executablePath, std::string_view text) {
  if (ToLower(executablePath).find("ubro") == std::string::npos) return std::string(text);
  return ReplaceAllNoCase(ReplaceAllNoCase(text, "Scrivane ZORV", "UbroDoc"), "Scrivane", "UbroDoc");
}

// Every program carries the build number of the version it was built as.
std::string BuildNumberText(std::string_view) { return "Build " + std::to_string(kZorvBuildNumber); }

void SelectBrandProfile(Runtime& rt, std::string_view executablePath) {
  BrandProfile b;
  std::error_code ec;
  const std::string data = JoinPath(rt.folders.ProgramFolder, names::ZorvData);
  if (std::filesystem::exists(JoinPath(data, names::Unit4MarkerName), ec)) b.BrandMode = BrandKind::DocumentLinks;
  if (std::filesystem::exists(JoinPath(data, names::SapB1MarkerName), ec)) b.BrandMode = BrandKind::Erp;
  const std::string key = ExecutableKey(executablePath);
  for (const BrandEntry& e : kBrands)
    if (key == e.executable) ApplyProfile(b, e, executablePath);
  const std::string lowerPath = ToLower(executablePath);
  b.PartnerBrand = lowerPath.find("ubro") != std::string::npos ||
                   ToLower(rt.job.folders.SpoolFile).find("ubro") != std::string::npos;
  b.ExecutablePath = std::string(executablePath);
  if (rt.Storage == StorageMode::Database) b.WindowCaption += " - " + rt.settings.text(S::CompanyBase_Text);
  rt.brand = std::move(b);
}

void ReapplyBrandProfile(Runtime& rt) {
  const std::string path = rt.brand.ExecutablePath;
  SelectBrandProfile(rt, path);
}

}  // namespace zorv
