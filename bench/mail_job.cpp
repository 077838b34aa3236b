// A one-page job mailed to an SMTP server on loopback against the same
// document without commands, which goes to the output tray, in one run.
// The server is a plain responder in this program that takes DATA and
// throws it away, so the ratio shows what the mail costs the job itself.
// Prints the medians and the ratio against its target (under 1.5).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "common/process/process_runner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using zorv::bench::BinFolder;

// Answers SMTP on loopback: every command gets a positive reply, DATA is read
// up to its end and dropped.
class RawSink {
 public:
  RawSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawSink() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  int port() const { return port_; }
  int messages() const { return messages_; }

 private:
  static void Say(int s, const char* text) { (void)!::write(s, text, std::char_traits<char>::length(text)); }
  void Session(int s) {
    Say(s, "220 sink ESMTP\r\n");
    std::string buffer;
    bool data = false;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(s, chunk, sizeof chunk);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (;;) {
        if (data) {
          const std::size_t end = buffer.find("\r\n.\r\n");
          if (end == std::string::npos) break;
          buffer.erase(0, end + 5);
          data = false;
          ++messages_;
          Say(s, "250 OK\r\n");
          continue;
        }
        const std::size_t eol = buffer.find("\r\n");
        if (eol == std::string::npos) break;
        std::string line = buffer.substr(0, eol);
        buffer.erase(0, eol + 2);
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (line.rfind("EHLO", 0) == 0) Say(s, "250-sink\r\n250 8BITMIME\r\n");
        else if (line == "DATA") {
          Say(s, "354 go on\r\n");
          data = true;
          buffer.insert(0, "\r\n");  // the end marker may follow at once
        } else if (line == "QUIT") {
          Say(s, "221 bye\r\n");
          ::close(s);
          return;
        } else Say(s, "250 OK\r\n");
      }
    }
    ::close(s);
  }
  void Serve() {
    while (!stop_) {
      const int s = ::accept(listener_, nullptr, nullptr);
      if (s < 0) continue;
      Session(s);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> messages_{0};
  std::thread thread_;
};

double Seconds(const zorv::ProcessRequest& request) {
  const auto start = Clock::now();
  zorv::ProcessResult r = zorv::RunProcess(request);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (r.ExitCode != 0) std::fprintf(stderr, "the job exited %d: %s\n", r.ExitCode, r.Errors.c_str());
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One page of text; with `commands`, the red form number and recipient.
void WriteJob(const std::string& path, bool commands) {
  std::ofstream ps(path);
  ps << "%!PS-Adobe-3.0\n%%Title: mailbench\n%%EndComments\n/Helvetica findfont 10 scalefont setfont\n";
  if (commands) ps << "1 0 0 setrgbcolor 400 800 moveto (01) show 72 800 moveto (bob@example.com) show 0 setgray\n";
  for (int line = 0; line < 60; ++line)
    ps << "50 " << 760 - line * 12 << " moveto (Line " << line << " of an invoice, 12.50 EUR) show\n";
  ps << "showpage\n";
}

}  // namespace

int main() {
  RawSink sink;
  const std::string home = (fs::temp_directory_path() / ("zorv-mailbench-" + std::to_string(getpid()))).string();
  fs::create_directories(home + "/zorvdata");
  fs::create_directories(home + "/docs");
  {
    std::ofstream ini(home + "/zorvdata/scrivanezorv.ini");
    ini << "[TForm1]\r\ncommandred_Value=255\r\nCommandGreen_Value=0\r\nCommandBlue_Value=0\r\n"
           "DefaultLanguage_Text=EN\r\nForm_Items=01. Invoice\r\nSMTPHost_Text=127.0.0.1\r\nSMTPPort_Value="
        << sink.port() << "\r\n";
    std::ofstream users(home + "/zorvdata/scrivanezorvusers.txt");
    users << "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\nBENCH\tBench\t\t\t\t\tbench@example.com\r\n";
  }
  const std::string mailJob = home + "/docs/mail.ps", trayJob = home + "/docs/tray.ps";
  WriteJob(mailJob, true);
  WriteJob(trayJob, false);
  if (geteuid() == 0) {
    // A job never runs as root: it takes the owner of the program folder.
    std::error_code ec;
    fs::permissions(home, fs::perms::all, ec);
    zorv::ProcessRequest chown;
    chown.Arguments = {"chown", "-R", "lp:lp", home};
    if (zorv::RunProcess(chown).ExitCode != 0) std::fprintf(stderr, "cannot hand the folder to lp\n");
  }
  auto job = [&](const std::string& file) {
    zorv::ProcessRequest r;
    r.Arguments = {BinFolder() + "/scrivanezorv", file};
    r.Environment = {"SCRIVANEZORV_HOME=" + home, "REDMON_USER=bench", "REDMON_PORT=ScrivaneZORVThread01",
                     "REDMON_JOB=1", "REDMON_DOCNAME=mailbench"};
    return r;
  };
  // The first job makes the folders and settings and starts the port's converter.
  Seconds(job(trayJob));
  std::vector<double> mail, tray;
  for (int i = 0; i < 9; ++i) {
    fs::remove(home + "/userdata/bench/Output Tray/Output.pdf");
    tray.push_back(Seconds(job(trayJob)));
    mail.push_back(Seconds(job(mailJob)));
  }
  const double m = Median(mail), t = Median(tray), ratio = t > 0 ? m / t : 0;
  std::printf("one-page job (medians, seconds): output tray %.3f, mail %.3f; messages taken %d\n", t, m,
              sink.messages());
  std::printf("  %-44s %6.2f  (target <= 1.50: %s)\n", "mail job / output tray job", ratio,
              ratio <= 1.5 ? "met" : "missed");
  fs::remove_all(home);
  return 0;
}
