#include "viewer/tray_letterheads.h"

#include <filesystem>

#include "common/files/path_rules.h"
#include "jobengine/paths/file_masks.h"

namespace zorv {

std::vector<std::string> OverviewTrayNames() {
  std::vector<std::string> names{"Manual Feed", "Front Tray", "Rear Tray"};
  for (int tray = 5; tray <= 20; ++tray) names.push_back("Tray " + std::to_string(tray));
  return names;
}

std::string LetterheadName(const std::string& pageFolder) {
  // The job applies the first by name, so the hint names that one.
  const std::string first = FindFirstFileByMask(JoinPath(pageFolder, "*.pdf"));
  if (first == kNoFileFound) return "Blank paper";
  return std::filesystem::path(first).filename().string();
}

std::string TrayLetterheadHint(const std::string& trayFolder) {
  const std::string first = LetterheadName(JoinPath(trayFolder, "Page 1"));
  const std::string following = LetterheadName(JoinPath(trayFolder, "Page 2 and up"));
  if (first == following) return first;
  return "'" + first + "' for page 1,\r\n'" + following + "' for pages 2 and up";
}

std::string TrayLetterheadPair(const std::string& userFolder, const std::string& trayName) {
  const std::string folder = JoinPath(userFolder, "Paper in " + trayName);
  return LetterheadName(JoinPath(folder, "Page 1")) + "\r\n" + LetterheadName(JoinPath(folder, "Page 2 and up"));
}

std::string TrayOverviewText(const std::string& userFolder) {
  std::string text;
  for (const std::string& tray : OverviewTrayNames()) text += tray + "\r\n" + TrayLetterheadPair(userFolder, tray) + "\r\n";
  return text;
}

}  // namespace zorv
