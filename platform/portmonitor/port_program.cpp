#include "platform/portmonitor/port_program.h"

#include <cups/cups.h>

#include <cstdio>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

std::string PercentEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ' ' || c == '/') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return std::nullopt;
    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> ParseJobOptions(const std::string& options) {
  std::map<std::string, std::string> out;
  cups_option_t* parsed = nullptr;
  int count = cupsParseOptions(options.c_str(), 0, &parsed);
  for (int i = 0; i < count; ++i) out[parsed[i].name] = parsed[i].value ? parsed[i].value : "";
  cupsFreeOptions(count, parsed);
  return out;
}

std::optional<int> PortSlotOfQueue(const std::string& queue) {
  if (queue.size() < 8) return std::nullopt;
  std::string tail = queue.substr(queue.size() - 8);
  if (!EqualsIgnoreCase(tail.substr(0, 6), "Thread") || !IsInteger(tail.substr(6))) return std::nullopt;
  int n = static_cast<int>(ToIntDef(tail.substr(6), 0));
  if (n < 1 || n > kPortCount) return std::nullopt;
  return n;
}

std::string PrinterNameOf(const CupsJobRequest& request) {
  std::size_t colon = request.DeviceUri.find(':');
  if (colon != std::string::npos) {
    std::string path = request.DeviceUri.substr(colon + 1);
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    if (auto decoded = PercentDecode(path); decoded && !decoded->empty()) return *decoded;
  }
  if (PortSlotOfQueue(request.Queue)) return request.Queue.substr(0, request.Queue.size() - 8);
  return request.Queue;
}

std::string PortName(const std::string& printer, int slot) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", slot);
  return printer + "Thread" + buf;
}

std::string EncodeRouteOption(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + PercentEncode(fields[i]);
  return out;
}

std::optional<std::vector<std::string>> DecodeRouteOption(const std::string& value) {
  std::vector<std::string> fields;
  std::string rest = value;
  while (true) {
    std::size_t comma = rest.find(',');
    auto field = PercentDecode(rest.substr(0, comma));
    if (!field) return std::nullopt;
    fields.push_back(*field);
    if (comma == std::string::npos) break;
    rest.erase(0, comma + 1);
  }
  if (fields.size() != 6) return std::nullopt;
  return fields;
}

std::string RoutedDocumentNameOf(const std::vector<std::string>& fields) {
  std::string name(1, '\xFE');
  for (const auto& f : fields) name += f + '\xFE';
  return name;
}

PortVariables JobEnvironment(const CupsJobRequest& request, const std::string& port, const std::string& lpdAccount) {
  auto options = ParseJobOptions(request.Options);
  std::string documentName = request.Title;
  bool routed = false;
  // Only the LPD server may route: from anyone else the option is ignored.
  if (auto route = options.find(kRouteOption); route != options.end() && !lpdAccount.empty() &&
                                                request.User == lpdAccount) {
    if (auto fields = DecodeRouteOption(route->second)) {
      documentName = RoutedDocumentNameOf(*fields);
      routed = true;
    }
  }
  std::string machine = request.OriginatingHost;
  if (auto host = options.find("job-originating-host-name"); host != options.end()) machine = host->second;
  auto option = [&](const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  };
  std::string orientation = option("orientation-requested");
  if (orientation.empty()) orientation = option("landscape").empty() ? "" : "4";
  PortVariables v;
  v.User = request.User;
  v.Port = port;
  v.DocumentName = documentName;
  v.Routed = routed;
  v.JobId = request.JobId;
  v.Machine = machine;
  v.Printer = PrinterNameOf(request);
  v.SessionId = "0";
  // What Windows kept in the spooler's job record and printer, passed on.
  v.Copies = std::to_string(request.Copies);
  v.Media = option("media");
  v.MediaSource = option("media-source").empty() ? option("InputSlot") : option("media-source");
  v.Orientation = orientation;
  v.PrinterInfo = request.PrinterInfo;
  v.PrinterLocation = request.PrinterLocation;
  return v;
}

}  // namespace zorv
