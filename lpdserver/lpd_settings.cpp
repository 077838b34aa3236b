#include "lpdserver/lpd_settings.h"

#include <map>

#include "common/files/settings_file.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv::lpd {

namespace {

// "section/key" -> value of the sections the server reads, through the
// reader the other programs' settings files share.
std::map<std::string, std::string> ReadIni(const std::string& path) {
  std::map<std::string, std::string> values;
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return values;
  for (std::string_view section : {"TForm1", "Listener"})
    for (const auto& [key, raw] : ReadSettingsSection(*bytes, section))
      values[ToLower(section) + "/" + key] = ReadStoredText(SettingKind::Text, raw);
  return values;
}

}  // namespace

LpdServerSettings ReadLpdServerSettings(const std::string& path) {
  const auto values = ReadIni(path);
  auto text = [&](const char* key, const std::string& fallback) {
    auto it = values.find(key);
    return it == values.end() ? fallback : Trim(it->second);
  };
  auto number = [&](const char* key, long long fallback, long long low, long long high) {
    const long long v = ToIntDef(text(key, ""), fallback);
    return v < low || v > high ? fallback : v;
  };
  LpdServerSettings s;
  s.ScanDir = text("tform1/scandir_text", "");
  LpdListenerSettings& l = s.Listener;
  l.Port = static_cast<int>(number("listener/port", 515, 0, 65535));
  l.BindAddress = text("listener/address", l.BindAddress);
  l.Limits.MaxConnections = static_cast<std::size_t>(number("listener/maxconnections", 50, 1, 10000));
  l.Limits.MaxConnectionsPerAddress =
      static_cast<std::size_t>(number("listener/maxconnectionsperaddress", 10, 1, 10000));
  l.Limits.IdleTimeout = std::chrono::seconds(number("listener/idletimeoutseconds", 60, 1, 86400));
  l.Limits.ConnectionTimeout = std::chrono::seconds(number("listener/connectiontimeoutseconds", 600, 1, 86400));
  l.Limits.MaxControlFile = static_cast<std::size_t>(number("listener/maxcontrolfilebytes", 64 * 1024, 256, 1 << 24));
  l.Limits.MaxDataFile =
      static_cast<std::uint64_t>(number("listener/maxdatafilebytes", 1LL << 30, 1, 1LL << 40));
  return s;
}

}  // namespace zorv::lpd
