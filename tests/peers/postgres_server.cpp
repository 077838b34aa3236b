/*
 * Creates a throwaway PostgreSQL cluster in a temporary folder and controls it with the server's
 * own tools. Two flags decide what the destructor does: running_ makes it stop the server, keep_
 * makes it leave the folder. Start sets up a server that its object owns; WriteState gives up that
 * ownership and records what another process needs. Attach reads the record without taking
 * ownership, and StopByState takes it back to shut the server down. The tools run through Run,
 * which waits for each to finish.
 */
#include "peers/postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_support.h"

extern char** environ;

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Directory order is not defined, so the greatest path in string order is picked: with 15 and 17
// installed, the one under 17. Empty if no folder holds initdb.
std::string FindBinFolder() {
  std::string best;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    std::string bin = entry.path().string() + "/bin";
    if (fs::exists(bin + "/initdb", ec) && bin > best) best = bin;
  }
  return best;
}

}  // namespace

// Has to run before the first ODBC connection, since the driver manager finds its files through
// these environment variables. The static makes later calls do nothing.
void UsePrivateOdbcConfig() {
  static const std::string folder = [] {
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string tmpl = (fs::temp_directory_path() / "zorvodbc-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    std::string dir = made ? made : tmpl;
    std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n\n"
                                            "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nCommLog=0\nDebug=0\n";
    std::ofstream(dir + "/odbc.ini") << "";
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    // atexit takes a plain function, which a lambda with captures cannot become; the folder is
    // therefore read back from the environment.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(std::getenv("ODBCSYSINI"), ec);
    });
    return dir;
  }();
  (void)folder;
}

// On failure returns null with the reason in `why`. The half-built object then cleans up after
// itself, except where keep_ is set so that the log named in the reason survives.
std::unique_ptr<PostgresServer> PostgresServer::Start(const std::string& password, std::string& why) {
  std::string bin = FindBinFolder();
  if (bin.empty()) {
    why = "PostgreSQL is not installed (scripts/setup installs it)";
    return nullptr;
  }
  auto server = std::unique_ptr<PostgresServer>(new PostgresServer);
  server->bin_ = bin;
  server->password_ = password;
  std::string tmpl = (fs::temp_directory_path() / "zorvpg-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (!made) {
    why = "cannot create a folder for the server";
    return nullptr;
  }
  server->dir_ = made;
  std::ofstream(server->dir_ + "/pw") << password << "\n";
  if (geteuid() == 0) {
    // initdb refuses root: the cluster belongs to the postgres account.
    struct passwd* pw = getpwnam("postgres");
    if (!pw) {
      why = "no postgres account";
      return nullptr;
    }
    // The empty name stands for the folder itself, which postgres must own to create the cluster
    // inside it.
    for (const char* f : {"", "/pw"})
      if (chown((server->dir_ + f).c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        why = "cannot hand the folder to postgres";
        return nullptr;
      }
  }
  const std::string data = server->dir_ + "/data";
  // Connections through the Unix socket need no password; those over TCP, which the connection
  // strings below use, must give the one from the pw file.
  if (server->Run({bin + "/initdb", "-D", data, "-U", "postgres", "--auth-local=trust",
                   "--auth-host=scram-sha-256", "--pwfile=" + server->dir_ + "/pw", "-E", "UTF8",
                   "--locale=C.UTF-8"}) != 0) {
    why = "initdb failed, see " + server->dir_ + "/run.log";
    server->keep_ = true;
    return nullptr;
  }
  // Test programs run side by side: a port taken meanwhile is tried again.
  for (int attempt = 0; attempt < 3 && !server->running_; ++attempt) {
    server->port_ = FreeTcpPort();
    // The socket goes into the server's own folder, as the default place may not be writable. With
    // fsync off a crash could ruin the data, which does not matter for a throwaway cluster.
    const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(server->port_) + " -k " +
                                server->dir_ + " -c fsync=off";
    // With -w pg_ctl returns only when the server is ready or has failed, so exit code 0 means
    // that it can be used.
    server->running_ =
        server->Run({bin + "/pg_ctl", "-D", data, "-l", server->dir_ + "/pg.log", "-w", "-o", options, "start"}) == 0;
  }
  if (!server->running_) {
    why = "the server did not start, see " + server->dir_ + "/pg.log";
    server->keep_ = true;
    return nullptr;
  }
  return server;
}

// A state file holds the server's folder, port, programs folder and password,
// one a line.
bool PostgresServer::WriteState(const std::string& stateFile) {
  std::ofstream out(stateFile, std::ios::trunc);
  out << dir_ << "\n" << port_ << "\n" << bin_ << "\n" << password_ << "\n";
  if (!out) return false;
  // From here on the destructor touches neither server nor folder, so the server outlives the
  // program that started it. A failed write leaves the flags alone, and the server is stopped as
  // usual.
  running_ = false;
  keep_ = true;
  return true;
}

std::unique_ptr<PostgresServer> PostgresServer::Attach(const std::string& stateFile, std::string& why) {
  std::ifstream in(stateFile);
  auto server = std::unique_ptr<PostgresServer>(new PostgresServer);
  std::string port;
  // The first line is either the folder or the failure mark followed by the reason, which is then
  // passed on whole. A missing or empty file leaves dir_ empty.
  if (!std::getline(in, server->dir_) || server->dir_.starts_with(kPostgresFailure)) {
    why = server->dir_.empty() ? "no server state in " + stateFile : server->dir_;
    return nullptr;
  }
  if (!std::getline(in, port) || !std::getline(in, server->bin_) || !std::getline(in, server->password_)) {
    why = "a damaged server state in " + stateFile;
    return nullptr;
  }
  server->port_ = std::atoi(port.c_str());
  // Many programs may attach to one server, so none of them may delete its folder.
  server->keep_ = true;
  return server;
}

bool PostgresServer::StopByState(const std::string& stateFile, std::string& why) {
  auto server = Attach(stateFile, why);
  if (!server) return false;
  // Takes over ownership, so that the reset below stops the server and removes its folder through
  // the destructor.
  server->running_ = true;
  server->keep_ = false;
  server.reset();
  std::error_code ec;
  fs::remove(stateFile, ec);
  return true;
}

PostgresServer::~PostgresServer() {
  // Comes before the folder is removed, because the server works in it and Run logs to it.
  // Immediate mode skips the orderly shutdown, which is no loss for data about to be deleted.
  if (running_) Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
  if (!keep_ && !dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

// Uses the password it is given, not password_. The braces let it contain a semicolon.
std::string PostgresServer::OdbcConnectionString(const std::string& password) const {
  return "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(port_) + ";Database=" + database_ +
         ";Uid=postgres;Pwd={" + password + "};";
}

std::string PostgresServer::AdoConnectionString() const {
  return "Provider=PostgreSQL;Data Source=127.0.0.1," + std::to_string(port_) + ";Initial Catalog=" + database_ +
         ";User ID=postgres;Password=\"" + password_ + "\"";
}

// Runs a server tool (as postgres when we are root) and waits for it.
int PostgresServer::Run(std::vector<std::string> args) const {
  // Must come before argv is filled, since argv points into the strings of args and an insertion
  // would move them.
  if (geteuid() == 0) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir_ + "/run.log";
  // The order matters: output is opened first and errors are then sent to the same place.
  // Appending keeps the messages of earlier tools in run.log.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // Does not search PATH, so the first argument has to be a full path.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A tool killed by a signal has no exit code and counts as -1, like one that could not be
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zorv::test
