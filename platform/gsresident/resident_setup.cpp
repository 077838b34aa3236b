/*
 * Turns a converter's set-up into program arguments and back, and into the text by which a client
 * and a running converter see whether they agree. The limits come from one shared list, so
 * arguments and fingerprint carry the same values in the same order. The environment counts in the
 * fingerprint but is not passed as an argument; the warm-up and successor values are passed but do
 * not count. A new limit has to go into both the shared list and FromProgramArguments, which
 * refuses names it does not know.
 */
#include "platform/gsresident/resident_setup.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace zorv::gsresident {
namespace {

// The whole text has to be digits: "", "-1", "12x" and a number beyond 64 bits all give nullopt.
std::optional<std::uint64_t> Unsigned(const std::string& text) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

namespace {

std::vector<std::string> LimitArguments(const ServerSetup& s) {
  return {"--folder",    s.Folder,
          "--address-space", std::to_string(s.AddressSpaceBytes),
          "--cpu-seconds", std::to_string(s.CpuSeconds),
          "--jobs",      std::to_string(s.JobsPerStart),
          "--jobs-per-template", std::to_string(s.JobsPerTemplate),
          "--idle-exit", std::to_string(s.IdleExit.count())};
}

}  // namespace

std::vector<std::string> ServerSetup::ProgramArguments() const {
  std::vector<std::string> args = LimitArguments(*this);
  if (!WarmSwitches.empty()) {
    // Each switch gets its own "--warm-switch", so a switch may hold blanks or start with dashes.
    // The folder goes along only when there is a switch to warm up with.
    args.insert(args.end(), {"--warm-folder", WarmFolder});
    for (const std::string& s : WarmSwitches) args.insert(args.end(), {"--warm-switch", s});
  }
  if (Successor) args.insert(args.end(), {"--successor", "1"});
  return args;
}

std::string ServerSetup::Fingerprint() const {
  // The messages' revision comes first: a converter left running by an
  // earlier one finds another set-up in a request and makes way before it
  // takes the rest of it.
  std::string text = "messages 2\n";
  for (const std::string& a : LimitArguments(*this)) text += a + '\n';
  for (const std::string& e : Environment) text += e + '\n';
  return text;
}

std::vector<std::string> ResidentEnvironment(char** environment) {
  // With the tuning switch (common/process/tuning_switch.h): a converter started
  // with it otherwise is replaced.
  static constexpr std::string_view kNames[] = {"PATH=", "LANG=", "LANGUAGE=", "TZ=", "SOURCE_DATE_EPOCH=",
                                                "ZORV_TUNING="};
  static constexpr std::string_view kPrefixes[] = {"LC_", "GS_", "FONTCONFIG_"};
  std::vector<std::string> kept;
  for (char** e = environment; e && *e; ++e) {
    const std::string_view entry(*e);
    bool keep = false;
    // The names end in '=', so "PATH=" does not also keep a PATHEXT entry.
    for (std::string_view name : kNames) keep = keep || entry.substr(0, name.size()) == name;
    for (std::string_view prefix : kPrefixes)
      keep = keep || (entry.substr(0, prefix.size()) == prefix && entry.find('=') != std::string_view::npos);
    if (keep) kept.emplace_back(entry);
  }
  // Sorted, because Fingerprint joins the entries in order: the same variables in another order
  // must not look like another set-up.
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::optional<ServerSetup> ServerSetup::FromProgramArguments(const std::vector<std::string>& args) {
  ServerSetup s;
  bool folder = false;
  // Arguments come in pairs; a name without a value refuses the whole list.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--folder") {
      s.Folder = value;
      folder = !value.empty();
      continue;
    }
    if (name == "--warm-folder") {
      s.WarmFolder = value;
      continue;
    }
    // Any other value falls through to the number branch below and is refused there.
    if (name == "--successor" && value == "1") {
      s.Successor = true;
      continue;
    }
    if (name == "--warm-switch") {
      s.WarmSwitches.push_back(value);
      continue;
    }
    const auto n = Unsigned(value);
    if (!n) return std::nullopt;
    // Zero is allowed for the two limits, where it means none, but not for the counts and the idle
    // time. The upper bound on the counts keeps the cast to int in range.
    if (name == "--address-space") s.AddressSpaceBytes = *n;
    else if (name == "--cpu-seconds") s.CpuSeconds = *n;
    else if (name == "--jobs" && *n > 0 && *n < 1000000) s.JobsPerStart = static_cast<int>(*n);
    else if (name == "--jobs-per-template" && *n > 0 && *n < 1000000) s.JobsPerTemplate = static_cast<int>(*n);
    else if (name == "--idle-exit" && *n > 0) s.IdleExit = std::chrono::seconds(*n);
    else return std::nullopt;
  }
  if (!folder) return std::nullopt;
  return s;
}

}  // namespace zorv::gsresident
