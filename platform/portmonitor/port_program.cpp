#include "platform/portmonitor/port_program.h"

#include <cstdio>
#include <utility>
#include <vector>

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

bool IsCupsSpace(char c) { return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v'; }

void SkipCupsSpaces(const std::string& text, std::size_t& at) {
  while (at < text.size() && IsCupsSpace(text[at])) ++at;
}

// One value from `at` to the space that ends it: quoted parts lose their
// quotes, collections ({...}) keep their braces, and a backslash takes the
// character after it as it stands.
std::string ReadOptionValue(const std::string& text, std::size_t& at) {
  std::string value;
  while (at < text.size() && !IsCupsSpace(text[at])) {
    const char c = text[at];
    if (c == ',') {
      value += c;
      ++at;
    } else if (c == '\'' || c == '"') {
      for (++at; at < text.size() && text[at] != c; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
      }
      if (at < text.size()) ++at;  // the closing quote
    } else if (c == '{') {
      for (int depth = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        else if (text[at] == '{') ++depth;
        else if (text[at] == '}' && --depth == 0) {
          value += text[at++];
          break;
        }
        value += text[at];
      }
    } else {
      for (; at < text.size() && !IsCupsSpace(text[at]); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
      }
    }
  }
  return value;
}

}  // namespace

// As CUPS's own cupsParseOptions reads them (the port program does not
// link libcups for this alone: loading it and the thirty libraries it
// brings cost every job some 10 ms before the job program could start).
// A later option replaces an earlier one of the same name in any case,
// keeping the earlier's spelling; a name alone is "true", "no" before it
// "false".
std::map<std::string, std::string> ParseJobOptions(const std::string& options) {
  std::vector<std::pair<std::string, std::string>> parsed;
  const auto add = [&parsed](std::string name, std::string value) {
    if (name.empty()) return;
    for (auto& [known, old] : parsed)
      if (EqualsIgnoreCase(known, name)) {
        old = std::move(value);
        return;
      }
    parsed.emplace_back(std::move(name), std::move(value));
  };
  std::string text = options;
  std::size_t at = 0;
  // "{name=value ...}": the options of a collection, without its braces.
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    text.pop_back();
    at = 1;
  }
  SkipCupsSpaces(text, at);
  while (at < text.size()) {
    const std::size_t start = at;
    while (at < text.size() && !IsCupsSpace(text[at]) && text[at] != '=') ++at;
    if (at == start) break;
    std::string name = text.substr(start, at - start);
    SkipCupsSpaces(text, at);
    if (at >= text.size() || text[at] != '=') {
      if (name.size() >= 2 && EqualsIgnoreCase(name.substr(0, 2), "no")) add(name.substr(2), "false");
      else add(std::move(name), "true");
      continue;
    }
    ++at;
    std::string value = ReadOptionValue(text, at);
    SkipCupsSpaces(text, at);
    add(std::move(name), std::move(value));
  }
  return {parsed.begin(), parsed.end()};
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
