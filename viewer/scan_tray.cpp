#include "viewer/scan_tray.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/files/path_rules.h"
#include "common/folder_names.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool IsScanPicture(const std::string& name) {
  const std::string ext = ToLower(fs::path(name).extension().string());
  return ext == ".jpg" || ext == ".bmp";
}

}  // namespace

std::string ScanTrayFolder(const std::string& userFolder) { return JoinPath(userFolder, names::ScanTray); }

int ScanTrayCount(const std::string& userFolder) {
  int count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(ScanTrayFolder(userFolder), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind('.', 0) != 0) ++count;
  return count;
}

std::vector<std::string> ScanTrayPictures(const std::string& userFolder) {
  std::vector<std::string> pictures;
  std::error_code ec;
  for (fs::directory_iterator it(ScanTrayFolder(userFolder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && IsScanPicture(it->path().filename().string())) pictures.push_back(it->path().string());
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

int DropIntoScanTray(const std::string& userFolder, const std::vector<std::string>& files) {
  const std::string tray = ScanTrayFolder(userFolder);
  std::error_code ec;
  fs::create_directories(tray, ec);
  int copied = 0;
  for (const std::string& file : files) {
    const fs::path from(file);
    if (!IsScanPicture(from.filename().string()) || !fs::is_regular_file(from, ec)) continue;
    // The name alone: a dropped path cannot place a file elsewhere.
    if (fs::copy_file(from, fs::path(tray) / from.filename(), fs::copy_options::overwrite_existing, ec)) ++copied;
  }
  return copied;
}

std::string NextPastePath(const std::string& userFolder, int& counter) {
  const std::string tray = ScanTrayFolder(userFolder);
  std::error_code ec;
  fs::create_directories(tray, ec);
  for (;;) {
    ++counter;
    char name[32];
    std::snprintf(name, sizeof name, "%06d.bmp", counter);
    const std::string path = JoinPath(tray, name);
    if (!fs::exists(path, ec)) return path;
  }
}

}  // namespace zorv
