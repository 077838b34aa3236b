// What a user feels of a print job, measured in one run against its peers:
//   - a job that lands in the output tray against the bare Ghostscript
//     conversion of the same file and against Debian's print-to-PDF CUPS
//     backend (printer-driver-cups-pdf, its backend run directly), for 1, 10,
//     100 and 500 pages;
//   - the 1st and the 50th job appended to one output tray;
//   - 20 jobs of different users at once against 20 Ghostscript runs at once.
// Each line prints medians, the ratio and the target it is held against; the
// job and its peers run by turns, and a ratio is the median of each turn's.
// The job and the backend need root for their accounts (the job runs as the
// owner of its program folder, the backend as the printing user); without
// root the backend is left out.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/process/process_runner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using zorv::bench::BinFolder;
using zorv::bench::WriteStatementJob;

const char* const kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";

double Seconds(const zorv::ProcessRequest& request) {
  const auto start = Clock::now();
  zorv::ProcessResult r = zorv::RunProcess(request);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (r.ExitCode != 0)
    std::fprintf(stderr, "%s exited %d: %s%s\n", request.Arguments[0].c_str(), r.ExitCode, r.Output.c_str(),
                 r.Errors.c_str());
  return s;
}

// Starts every request at once; seconds until the last one ended.
double SecondsTogether(const std::vector<zorv::ProcessRequest>& requests) {
  const auto start = Clock::now();
  std::vector<zorv::ChildProcess> children;
  for (const zorv::ProcessRequest& r : requests) {
    std::string error;
    children.push_back(zorv::ChildProcess::Start(r, error));
    if (!children.back().started()) std::fprintf(stderr, "%s did not start: %s\n", r.Arguments[0].c_str(), error.c_str());
  }
  for (zorv::ChildProcess& child : children) {
    zorv::ProcessResult r = child.Wait();
    if (r.ExitCode != 0) std::fprintf(stderr, "a run exited %d: %s\n", r.ExitCode, r.Errors.c_str());
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Peers {
  std::string home;
  std::string title;
  bool root = geteuid() == 0;

  zorv::ProcessRequest Ghostscript(const std::string& job, const std::string& output) const {
    zorv::ProcessRequest gs;
    gs.Arguments = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS=/printer", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + output, job};
    return gs;
  }
  zorv::ProcessRequest Job(const std::string& job, const std::string& user, const std::string& port) const {
    zorv::ProcessRequest r;
    r.Arguments = {BinFolder() + "/scrivanezorv", job};
    // As the port program hands a job over, with the printer's texts.
    r.Environment = {"SCRIVANEZORV_HOME=" + home, "REDMON_USER=" + user, "REDMON_PORT=" + port, "REDMON_JOB=1",
                     "REDMON_DOCNAME=" + title, "ZORV_PRINTER_INFO=Benchmark", "ZORV_PRINTER_LOCATION=here"};
    return r;
  }
  // The backend as CUPS starts it: job id, user, title, copies, options, file.
  zorv::ProcessRequest CupsPdf(const std::string& job) const {
    zorv::ProcessRequest r;
    r.Arguments = {kCupsPdfBackend, "1", "root", title, "1", "", job};
    r.Environment = {"DEVICE_URI=cups-pdf:/"};
    return r;
  }
  bool HaveCupsPdf() const { return root && fs::exists(kCupsPdfBackend); }
  std::string Tray(const std::string& user) const { return home + "/userdata/" + user + "/Output Tray/Output.pdf"; }
};

void Verdict(const char* what, double ratio, double target, bool atMost) {
  const bool met = atMost ? ratio <= target : ratio >= target;
  std::printf("  %-44s %6.2f  (target %s %.2f: %s)\n", what, ratio, atMost ? "<=" : ">=", target,
              met ? "met" : "missed");
}

}  // namespace

int main() {
  Peers peers;
  peers.home = (fs::temp_directory_path() / ("zorv-bench-" + std::to_string(getpid()))).string();
  peers.title = "zorvbench" + std::to_string(getpid());
  fs::create_directories(peers.home);
  const std::string docs = peers.home + "/docs";
  fs::create_directories(docs);
  const int sizes[] = {1, 10, 100, 500};
  for (int pages : sizes) WriteStatementJob(docs + "/job" + std::to_string(pages) + ".ps", pages, peers.title);
  if (peers.root) {
    // A job never runs as root: it takes the owner of the program folder.
    std::error_code ec;
    fs::permissions(peers.home, fs::perms::all, ec);
    zorv::ProcessRequest chown;
    chown.Arguments = {"chown", "-R", "lp:lp", peers.home};
    if (zorv::RunProcess(chown).ExitCode != 0) std::fprintf(stderr, "cannot hand the folder to lp\n");
  }
  if (!peers.HaveCupsPdf()) std::printf("(the print-to-PDF backend needs root and %s: left out)\n", kCupsPdfBackend);

  // The first job makes the folders and settings and starts the port's converter.
  Seconds(peers.Job(docs + "/job1.ps", "bench", "ScrivaneZORVThread01"));

  // The machine's speed drifts within minutes: each round runs the three back
  // to back, and a ratio is the median of the rounds' own ratios.
  std::printf("whole job against its peers (medians, seconds; ratios: medians of each round's)\n");
  std::printf("  %5s %9s %9s %9s %10s %10s\n", "pages", "gs", "cups-pdf", "job", "job/gs", "job/cupspdf");
  std::vector<std::pair<int, std::pair<double, double>>> ratios;
  for (int pages : sizes) {
    const std::string job = docs + "/job" + std::to_string(pages) + ".ps";
    const int runs = pages >= 500 ? 7 : pages >= 100 ? 5 : 9;
    std::vector<double> bare, backend, whole, toBare, toBackend;
    for (int i = 0; i < runs; ++i) {
      bare.push_back(Seconds(peers.Ghostscript(job, docs + "/bare.pdf")));
      if (peers.HaveCupsPdf()) backend.push_back(Seconds(peers.CupsPdf(job)));
      // The client viewer empties the output tray; each run starts from an empty one.
      fs::remove(peers.Tray("bench"));
      whole.push_back(Seconds(peers.Job(job, "bench", "ScrivaneZORVThread01")));
      toBare.push_back(whole.back() / bare.back());
      if (peers.HaveCupsPdf()) toBackend.push_back(whole.back() / backend.back());
    }
    const double toB = Median(toBare), toC = Median(toBackend);
    std::printf("  %5d %9.3f %9.3f %9.3f %10.2f %10.2f\n", pages, Median(bare), Median(backend), Median(whole), toB,
                toC);
    ratios.push_back({pages, {toB, toC}});
  }

  // Fifty jobs of one user into one tray.
  fs::remove(peers.Tray("bench"));
  const std::string ten = docs + "/job10.ps";
  std::vector<double> appends;
  for (int i = 0; i < 50; ++i) appends.push_back(Seconds(peers.Job(ten, "bench", "ScrivaneZORVThread01")));
  const auto mean = [](auto from, auto to) { return std::accumulate(from, to, 0.0) / static_cast<double>(to - from); };
  const double firstFive = mean(appends.begin(), appends.begin() + 5), lastFive = mean(appends.end() - 5, appends.end());
  std::printf("one tray, 10-page jobs: 1st %.3f s, 50th %.3f s (mean of the first five %.3f s, of the last five %.3f s)\n",
              appends.front(), appends.back(), firstFive, lastFive);

  // Twenty users at once, each on a port of its own (started once before, as a busy server's ports are).
  std::vector<zorv::ProcessRequest> jobs, runs;
  for (int i = 1; i <= 20; ++i) {
    char user[16], port[32];
    std::snprintf(user, sizeof user, "user%02d", i);
    std::snprintf(port, sizeof port, "ScrivaneZORVThread%02d", i);
    jobs.push_back(peers.Job(ten, user, port));
    runs.push_back(peers.Ghostscript(ten, docs + "/bare" + std::to_string(i) + ".pdf"));
  }
  SecondsTogether(jobs);
  std::vector<double> together, bareTogether;
  for (int round = 0; round < 3; ++round) {
    bareTogether.push_back(SecondsTogether(runs));
    together.push_back(SecondsTogether(jobs));
  }
  const double tj = Median(together), tg = Median(bareTogether);
  std::printf("20 at once, 10 pages each: gs %.3f s, jobs %.3f s\n", tg, tj);

  std::printf("against the targets\n");
  for (const auto& [pages, r] : ratios) {
    const std::string gs = "job / gs, " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
    Verdict(gs.c_str(), r.first, pages <= 10 ? 1.0 : 1.3, true);
    if (r.second > 0) {
      const std::string cups = "job / cups-pdf backend, " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
      Verdict(cups.c_str(), r.second, 1.0, true);
    }
  }
  Verdict("50th append / 1st append", appends.back() / appends.front(), 2.0, true);
  Verdict("last five appends / first five", lastFive / firstFive, 2.0, true);
  Verdict("throughput of 20 jobs / 20 gs runs", tg / tj, 0.9, false);

  // What the backend wrote goes with the rest.
  if (peers.HaveCupsPdf()) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/root/PDF", ec))
      if (e.path().filename().string().rfind(peers.title, 0) == 0) fs::remove(e.path(), ec);
  }
  fs::remove_all(peers.home);
  return 0;
}
