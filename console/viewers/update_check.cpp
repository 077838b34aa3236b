/*
 * Compares the running build with the number published on the update server and, if the user
 * agrees, downloads the newer setup and starts it. CheckForUpdates drives the steps in order:
 * fetch the number, compare, ask, fetch the setup, save it, start it. Both downloads go through
 * Fetch, each with its own size limit. A step that fails or is declined ends in Stay; Close is
 * returned only once the setup has been started.
 */
#include "console/viewers/update_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "platform/net/http_request.h"
#include "update_host.h"

namespace zorv {
namespace {

constexpr std::size_t kInfoLimit = 4096;
// 1,073,741,824 bytes; the shift is done in size_t rather than int.
constexpr std::size_t kSetupLimit = std::size_t{1} << 30;

// A body over HTTPS: the status and body, or the reason it failed.
struct Fetched {
  // True only for a 200 answer with a body. Test it before using Body, which is handed to the
  // transfer and may be filled even when the fetch counts as failed.
  bool Ok = false;
  std::string Body;
  std::string Error;
};

Fetched Fetch(const UpdateServer& server, int port, const std::string& path, std::size_t limit) {
  net::HttpRequest request;
  request.Url = "https://" + server.Host + ":" + std::to_string(port) + path;
  net::TransferOptions options;
  options.Limits.Connect = std::chrono::seconds(60);
  options.Limits.Overall = std::chrono::minutes(30);
  options.Tls.CaFile = server.CaFile;
  Fetched fetched;
  const net::TransferResult result = net::SendHttpRequest(request, options, limit, fetched.Body);
  // The order matters: the status means something only after a completed transfer, and the status
  // check keeps an error page from being read as a build number or saved as a setup.
  if (!result.ok()) {
    fetched.Error = result.Error;
  } else if (result.ResponseCode != 200) {
    fetched.Error = "the server answered " + std::to_string(result.ResponseCode);
  } else if (fetched.Body.empty()) {
    fetched.Error = "the server sent nothing";
  } else {
    fetched.Ok = true;
  }
  return fetched;
}

// The setup written whole under a temporary name, then renamed: a setup
// that could not be written whole is never started.
bool SaveSetup(const std::string& folder, const std::string& target, const std::string& bytes, std::string& error) {
  // The result is not examined; if the folder is still missing, creating the temporary file fails
  // and reports it.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // In the target's own folder, so the rename stays within one file system and replaces the target
  // in one step. mkostemp writes the chosen name over the X's, so the string must be modifiable.
  std::string temporary = JoinPath(folder, ".setup.XXXXXX");
  const UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  // mkostemp creates the file without execute permission, which the setup needs to be started. The
  // sync comes before the rename so that the final name does not appear ahead of the data.
  const bool written = ::fchmod(fd.get(), 0700) == 0 && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = target + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Port 0 means no port of its own: CheckForUpdates then takes the one from UpdateLocationFor.
UpdateServer BuiltInUpdateServer() { return UpdateServer{kZorvUpdateHost, 0, {}}; }

UpdateLocation UpdateLocationFor(const BrandProfile& brand) {
  if (brand.BrandMode == BrandKind::Invoice && brand.BrandSubMode == 2)
    return {80, "/downloads/ScrivaneSetup.txt", "/downloads/hestrelsetup.exe"};
  return {466, "/pembrill/downloads/bilvanesetup.txt", "/pembrill/downloads/bilvanesetup.exe"};
}

// The whole text must be one number: "1234" gives 1234, while "1234a", an empty text or a number
// too large for long gives 0, which the caller treats as unknown.
long PublishedBuild(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

UpdateOutcome CheckForUpdates(ConsoleSession& s, const UpdateServer& server, long current) {
  Process& rt = s.rt;
  const UpdateLocation location = UpdateLocationFor(rt.brand);
  const int port = server.Port ? server.Port : location.Port;
  // Stays 0 when the host is blank, the fetch fails or the text is no number; these cases share
  // one message.
  long published = 0;
  if (!Trim(server.Host).empty()) {
    const Fetched info = Fetch(server, port, location.InfoPath, kInfoLimit);
    if (info.Ok) published = PublishedBuild(info.Body);
    else rt.log.StatusText = "Update check: " + info.Error;
  }
  const std::string now = std::to_string(current);
  const std::string internet = std::to_string(published);
  // Must come before the comparison: 0 is below a real build number and would be reported as an
  // older version on the internet.
  if (published == 0) {
    s.prompter.Inform(PromptKind::Info, "Could not find the information file for the current build\r\n"
                                        "on the update server on port " +
                                            std::to_string(port) + ".\r\n\r\nPlease contact support!");
    return UpdateOutcome::Stay;
  }
  if (published < current) {
    s.prompter.Inform(PromptKind::Info, "No (new) updates available\r\n\r\nCurrent version Build " + now +
                                            "\r\nInternet version Build " + internet +
                                            "\r\n\r\nYour version is higher than the Internet version!    "
                                            "\r\n\r\nPlease contact support!");
    return UpdateOutcome::Stay;
  }
  if (published == current) {
    s.prompter.Inform(PromptKind::Info, "No new updates available\r\n\r\nCurrent version Build " + now +
                                            "\r\nInternet version Build " + internet + "    ");
    return UpdateOutcome::Stay;
  }
  const std::string& name = rt.brand.DisplayName;
  const PromptReply reply = s.prompter.Ask(Prompt{
      PromptKind::Warning,
      name + " found a more recent " + name + " version on the internet.\r\n\r\nCurrent version: " + now +
          "\r\nNew version: " + internet +
          "\r\n\r\nThe new version will be automatically downloaded and then installed.\r\n"
          "It is recommended that you perform a backup before upgrading.\r\n\r\nAll your current " +
          name + " settings and form definitions will be retained!\r\n\r\n"
                 "Do you want to continue with the automatic update process?",
      {PromptReply::Yes, PromptReply::No}});
  if (reply != PromptReply::Yes) return UpdateOutcome::Stay;
  s.view.DownloadLabelText = "Downloading Build " + internet;
  // The label has to be painted now, because Fetch does not return until the download has ended.
  // Redraw may be unset.
  if (s.Redraw) s.Redraw();
  const Fetched setup = Fetch(server, port, location.SetupPath, kSetupLimit);
  s.view.DownloadLabelText.clear();
  const std::string folder = rt.folders.ProgramFolder + "updates";
  const std::string program = JoinPath(folder, "setup" + internet);
  std::string error = setup.Error;
  // SaveSetup runs only after a good download, so error holds the reason of whichever step failed.
  if (!setup.Ok || !SaveSetup(folder, program, setup.Body, error)) {
    s.prompter.Inform(PromptKind::Error, "Could not download Build " + internet + ":\r\n" + error);
    return UpdateOutcome::Stay;
  }
  // The console closes only when the setup really started; otherwise it stays open.
  if (!s.shell.Start(program, {}, folder)) return UpdateOutcome::Stay;
  return UpdateOutcome::Close;
}

std::string RemoteSupportProgram(const Process& rt) {
  // Only the short name is lower-cased: "Abc" gives "abcSupport".
  return rt.folders.ProgramFolder + ToLower(rt.brand.ShortName) + "Support";
}

void StartRemoteSupport(ConsoleSession& s) {
  if (s.prompter.Confirm("Start Remote Support?")) s.shell.Start(RemoteSupportProgram(s.rt), {}, "");
}

}  // namespace zorv
