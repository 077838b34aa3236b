#include "lpdserver/lpd_settings.h"

#include <fstream>
#include <map>

#include "common/text_helpers.h"

namespace zorv::lpd {

namespace {

// "section/key" -> value; keys compared ignoring case, as INI files are.
std::map<std::string, std::string> ReadIni(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = ToLower(line.substr(1, line.size() - 2));
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    values[section + "/" + ToLower(Trim(line.substr(0, eq)))] = line.substr(eq + 1);
  }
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
