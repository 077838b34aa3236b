/*
 * Writes a complete dovecot configuration into a temporary folder, runs the server from it and
 * feeds it mail through a Python script. The constructor does all the setup in order: accounts,
 * password file, folders, configuration, process, then a wait until the port answers. Whatever
 * goes wrong ends up as text in failure_, so a caller checks failure() before it uses Url() or
 * Append(). Those two need only the port chosen in the constructor, and the destructor ends the
 * process.
 */
#include "peers/dovecot_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace zorv::test {
namespace fs = std::filesystem;
namespace {

// A refused connection means that nobody listens yet, so the constructor can call this again and
// again while it waits for the server.
bool TcpPortOpen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return open;
}

}  // namespace

// Leaves failure_ empty only when the server answered on its port. The early returns come before
// any process is started.
DovecotPeer::DovecotPeer(const std::vector<std::pair<std::string, std::string>>& users) {
  if (!fs::exists("/usr/sbin/dovecot")) {
    failure_ = "/usr/sbin/dovecot is missing (dovecot-imapd)";
    return;
  }
  // As root, dovecot runs its logins and mail as unprivileged accounts.
  const bool root = geteuid() == 0;
  // The record lies in storage that a later getpwnam or getpwuid call may overwrite, so the name
  // and ids are copied into strings before the configuration below calls getpwuid again.
  const passwd* self = root ? getpwnam("nobody") : getpwuid(geteuid());
  if (!self) {
    failure_ = "no account for the mail files";
    return;
  }
  const std::string account = self->pw_name;
  const std::string uid = std::to_string(self->pw_uid), gid = std::to_string(self->pw_gid);
  port_ = FreeTcpPort();
  std::string passwd;
  // One line for each user: the pair ann and pw becomes "ann:{PLAIN}pw", where the prefix tells
  // dovecot that the password is not hashed.
  for (const auto& [user, password] : users) passwd += user + ":{PLAIN}" + password + "\n";
  WriteFile(dir_.file("passwd"), passwd);
  fs::create_directories(dir_.file("mail"));
  fs::create_directories(dir_.file("run"));
  if (root) {
    // Mode 0711: the unprivileged mail account may pass through the folder to reach its maildirs
    // but cannot list it.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (chown(dir_.file("mail").c_str(), self->pw_uid, self->pw_gid) != 0) failure_ = "cannot hand over the mail folder";
  }
  // Only root can switch accounts. Started by anyone else, the server has to run all its services
  // as that same user.
  const std::string internal = root ? "dovecot" : account;
  const std::string login = root ? "dovenull" : account;
  // The static userdb gives all users the same uid and gid, and %u becomes the login name, so
  // ann's mail lies in mail/ann. The empty chroot settings matter without root, since chroot needs
  // privileges. Port 0 turns the imaps listener off.
  WriteFile(dir_.file("dovecot.conf"),
            "base_dir = " + dir_.file("run") + "\n"
            "state_dir = " + dir_.file("run") + "\n"
            "log_path = " + dir_.file("dovecot.log") + "\n"
            "protocols = imap\n"
            "listen = 127.0.0.1\n"
            "ssl = no\n"
            "disable_plaintext_auth = no\n"
            "auth_mechanisms = plain login\n"
            "default_internal_user = " + internal + "\n"
            "default_internal_group = " + (root ? std::string("dovecot") : std::string(getpwuid(geteuid())->pw_name)) + "\n"
            "default_login_user = " + login + "\n"
            "first_valid_uid = 1\n"
            "first_valid_gid = 1\n"
            "mail_location = maildir:" + dir_.file("mail") + "/%u\n"
            // A throwaway store: no waiting for the disk on every APPEND.
            "mail_fsync = never\n"
            "passdb {\n  driver = passwd-file\n  args = " + dir_.file("passwd") + "\n}\n"
            "userdb {\n  driver = static\n  args = uid=" + uid + " gid=" + gid + " home=" + dir_.file("mail") + "/%u\n}\n"
            "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " + std::to_string(port_) +
            "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
            "service anvil {\n  chroot =\n}\nservice imap-login {\n  chroot =\n}\n"
            "service stats {\n  unix_listener stats-reader {\n    mode = 0666\n  }\n  unix_listener stats-writer {\n    mode = 0666\n  }\n}\n");
  // A failed chown above is reported only here, before any process exists.
  if (!failure_.empty()) return;
  ProcessRequest request;
  // With -F dovecot stays in the foreground, so process_ is the server itself and its end means
  // that the server has ended.
  request.Arguments = {"/usr/sbin/dovecot", "-F", "-c", dir_.file("dovecot.conf")};
  request.CaptureOutput = false;
  request.InheritErrors = true;
  request.Timeout = std::chrono::hours(1);
  std::string error;
  process_ = ChildProcess::Start(request, error);
  if (!process_.started()) {
    failure_ = "cannot start dovecot: " + error;
    return;
  }
  // The wait also stops when the process ends, so a bad configuration fails at once and not after
  // 20 seconds. The port is then tried once more to tell the two outcomes apart.
  if (!WaitUntil([&] { return TcpPortOpen(port_) || process_.TryWait().has_value(); }, std::chrono::seconds(20)) ||
      !TcpPortOpen(port_))
    failure_ = "dovecot did not start: " + ReadFile(dir_.file("dovecot.log"));
}

// Runs before the members are destroyed, so the server is stopped while its folder dir_ still
// exists.
DovecotPeer::~DovecotPeer() { process_.Stop(); }

std::string DovecotPeer::Url(const std::string& folder) const {
  return "imap://127.0.0.1:" + std::to_string(port_) + "/" + folder;
}

std::string DovecotPeer::Append(const std::string& user, const std::string& password,
                                const std::vector<ImapMail>& mails) const {
  // The batch folder has to outlive the script, which it does because RunProcess returns the exit
  // code before the function ends.
  TempFolder batch;
  for (std::size_t i = 0; i < mails.size(); ++i) {
    // Each mail is a pair of files numbered from 1: mails[0] becomes 1.eml with its arrival time
    // in 1.date.
    WriteFile(batch.file(std::to_string(i + 1) + ".eml"), mails[i].Bytes);
    WriteFile(batch.file(std::to_string(i + 1) + ".date"), mails[i].Date);
  }
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", std::string(ZORV_SOURCE_DIR) + "/tests/peers/imap_append.py",
                       std::to_string(port_), user, password, batch.path()};
  const ProcessResult result = RunProcess(request);
  if (result.ExitCode != 0) return "imap_append failed: " + result.Errors;
  return "";
}

}  // namespace zorv::test
