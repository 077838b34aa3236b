// What a user feels of a print job, measured in one run against its peers:
//   - a job that lands in the output tray against the bare Ghostscript
//     conversion of the same file and against Debian's print-to-PDF CUPS
//     backend (printer-driver-cups-pdf, its backend run directly), for 1, 10,
//     100 and 500 pages;
//   - the 1st and the 50th job appended to one output tray;
//   - a cold job (its port's converter ended before it, as after the idle
//     exit) against bare Ghostscript, for 1, 10 and 100 pages;
//   - the CPU a job costs (the job process, what it waits for and the part of
//     its port's converter that works for it) against Ghostscript's;
//   - the peak memory (PSS) of a job with its converter against Ghostscript's;
//   - 20 jobs of different users on 10 ports at once against 20 Ghostscript
//     runs at once: time and CPU per job.
// Each line prints medians, the ratio and the target it is held against; the
// job and its peers run by turns, and a ratio is the median of each turn's.
// The job and the backend need root for their accounts (the job runs as the
// owner of its program folder, the backend as the printing user); without
// root the backend is left out.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "common/process/process_runner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using zorv::bench::BinFolder;
using zorv::bench::WriteStatementJob;

const char* const kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";

// Wall-clock and CPU seconds of one run (the CPU of what it waited for included).
struct Cost {
  double seconds = 0;
  double cpu = 0;
};

Cost Run(const zorv::ProcessRequest& request) {
  const auto start = Clock::now();
  zorv::ProcessResult r = zorv::RunProcess(request);
  Cost c{std::chrono::duration<double>(Clock::now() - start).count(), r.CpuTime.count() / 1000.0};
  if (r.ExitCode != 0)
    std::fprintf(stderr, "%s exited %d: %s%s\n", request.Arguments[0].c_str(), r.ExitCode, r.Output.c_str(),
                 r.Errors.c_str());
  return c;
}

double Seconds(const zorv::ProcessRequest& request) { return Run(request).seconds; }

// Starts every request at once; seconds until the last one ended, and the CPU of all.
Cost Together(const std::vector<zorv::ProcessRequest>& requests) {
  const auto start = Clock::now();
  std::vector<zorv::ChildProcess> children;
  for (const zorv::ProcessRequest& r : requests) {
    std::string error;
    children.push_back(zorv::ChildProcess::Start(r, error));
    if (!children.back().started()) std::fprintf(stderr, "%s did not start: %s\n", r.Arguments[0].c_str(), error.c_str());
  }
  double cpu = 0;
  for (zorv::ChildProcess& child : children) {
    zorv::ProcessResult r = child.Wait();
    cpu += r.CpuTime.count() / 1000.0;
    if (r.ExitCode != 0) std::fprintf(stderr, "a run exited %d: %s\n", r.ExitCode, r.Errors.c_str());
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), cpu};
}

// A process as /proc shows it.
struct ProcInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string name;
  char state = '?';
  double own = 0;       // CPU seconds of its own
  double children = 0;  // of the children it waited for
};

std::optional<ProcInfo> ReadProc(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcInfo p;
  p.pid = pid;
  p.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; rest >> w;) f.push_back(w);
  if (f.size() < 15) return std::nullopt;
  // Fields from the state on: state(0) ppid(1) ... utime(11) stime(12) cutime(13) cstime(14).
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  p.state = f[0][0];
  p.parent = std::atoi(f[1].c_str());
  p.own = (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / tick;
  p.children = (std::atof(f[13].c_str()) + std::atof(f[14].c_str())) / tick;
  return p;
}

std::vector<ProcInfo> AllProcs() {
  std::vector<ProcInfo> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string n = e.path().filename().string();
    if (n.empty() || n[0] < '0' || n[0] > '9') continue;
    if (auto p = ReadProc(std::atoi(n.c_str()))) all.push_back(*p);
  }
  return all;
}

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The benchmark's converters (their folder lies in its program folder) and
// the processes they run (templates, children forked ahead, jobs' copies).
struct Converters {
  std::vector<ProcInfo> servers, workers;
};

Converters OurConverters(const std::vector<ProcInfo>& all, const std::string& home) {
  Converters c;
  for (const ProcInfo& p : all)
    if (p.name == "zorvconverter" && p.state != 'Z' && CommandLine(p.pid).find(home) != std::string::npos)
      c.servers.push_back(p);
  for (const ProcInfo& p : all)
    for (const ProcInfo& s : c.servers)
      if (p.parent == s.pid && p.state != 'Z') c.workers.push_back(p);
  return c;
}

// CPU seconds the benchmark's converters have used so far: their own, their
// reaped children's and their running children's.
double ConverterCpu(const std::string& home) {
  const Converters c = OurConverters(AllProcs(), home);
  double sum = 0;
  for (const ProcInfo& p : c.servers) sum += p.own + p.children;
  for (const ProcInfo& p : c.workers) sum += p.own;
  return sum;
}

// Ends the benchmark's converters, as their idle exit would, and waits until they are gone.
void EndConverters(const std::string& home) {
  for (const ProcInfo& p : OurConverters(AllProcs(), home).servers) {
    ::kill(p.pid, SIGTERM);
    for (int i = 0; i < 400; ++i) {
      ::waitpid(p.pid, nullptr, WNOHANG);  // ours once the job that started it has ended (subreaper)
      auto now = ReadProc(p.pid);
      if (!now || now->state == 'Z' || now->name != "zorvconverter") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// The converter's command line without its warm-up: started so, it has no
// interpreter until a job comes, as one a socket unit starts when the job connects.
std::vector<std::string> ServerWithoutWarmUp(const std::string& home) {
  std::vector<std::string> args;
  for (const ProcInfo& p : OurConverters(AllProcs(), home).servers) {
    const std::string line = CommandLine(p.pid);
    std::vector<std::string> all;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = line.find('\0', at);
      all.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? line.size() : end + 1;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      if ((all[i] == "--warm-switch" || all[i] == "--warm-folder") && i + 1 < all.size()) {
        ++i;
        continue;
      }
      args.push_back(all[i]);
    }
    break;
  }
  return args;
}

double PssMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pss:", 0) == 0) return std::atof(line.c_str() + 4) / 1024.0;
  return 0;
}

// Runs the request and samples, every few milliseconds, the PSS of it, its
// children and (for a job) the benchmark's converters; the peak, in MiB.
double PeakPss(const zorv::ProcessRequest& request, const std::string& home, bool withConverters) {
  std::string error;
  zorv::ChildProcess child = zorv::ChildProcess::Start(request, error);
  if (!child.started()) return 0;
  const pid_t pid = child.pid();
  std::atomic<bool> done{false};
  double peak = 0;
  std::thread sampler([&] {
    while (!done) {
      const std::vector<ProcInfo> all = AllProcs();
      const Converters c = withConverters ? OurConverters(all, home) : Converters();
      double sum = PssMiB(pid);
      for (const ProcInfo& p : all)
        if (p.parent == pid) sum += PssMiB(p.pid);
      for (const auto* group : {&c.servers, &c.workers})
        for (const ProcInfo& p : *group) sum += PssMiB(p.pid);
      peak = std::max(peak, sum);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  child.Wait();
  done = true;
  sampler.join();
  return peak;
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
  // A converter as a socket unit would start it for the job account (the
  // owner of the program folder), in its place of the port's folder, with
  // the environment the job has (a converter started with another makes
  // way). Its pid once it listens, else 0.
  pid_t StartServer(const std::vector<std::string>& server, const std::string& port) const {
    if (server.empty()) return 0;
    zorv::ProcessRequest r;
    if (root) r.Arguments = {"setpriv", "--reuid=lp", "--regid=lp", "--clear-groups"};
    r.Arguments.insert(r.Arguments.end(), server.begin(), server.end());
    r.CaptureOutput = false;
    std::string error;
    zorv::ChildProcess child = zorv::ChildProcess::Start(r, error);
    if (!child.started()) return 0;
    const pid_t pid = child.pid();
    child.Detach();
    const std::string socket = home + "/zorvtemp/.resident/" + port + "/socket";
    for (int i = 0; i < 2000 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fs::exists(socket) ? pid : 0;
  }
  std::string Tray(const std::string& user) const { return home + "/userdata/" + user + "/Output Tray/Output.pdf"; }
};

void Verdict(const char* what, double ratio, double target, bool atMost) {
  const bool met = atMost ? ratio <= target : ratio >= target;
  std::printf("  %-44s %6.2f  (target %s %.2f: %s)\n", what, ratio, atMost ? "<=" : ">=", target,
              met ? "met" : "missed");
}

}  // namespace

int main() {
  // A converter outlives the job that started it: it becomes ours, so that
  // ending one (the cold case) can wait for it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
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
  const std::string port = "ScrivaneZORVThread01";
  const auto jobFile = [&](int pages) { return docs + "/job" + std::to_string(pages) + ".ps"; };

  // The first job makes the folders and settings and starts the port's converter.
  // One that fails would make every figure below meaningless.
  if (const zorv::ProcessResult first = zorv::RunProcess(peers.Job(jobFile(1), "bench", port)); first.ExitCode != 0) {
    std::fprintf(stderr, "the first job failed (exit %d): %s%s\n", first.ExitCode, first.Output.c_str(),
                 first.Errors.c_str());
    fs::remove_all(peers.home);
    return 1;
  }

  // The machine's speed drifts within minutes: each round runs the peers back
  // to back, and a ratio is the median of the rounds' own ratios.
  std::printf("warm job against its peers (medians; seconds, CPU seconds; ratios: medians of each round's)\n");
  std::printf("  %5s %8s %8s %8s %8s %8s %7s %7s %8s %7s\n", "pages", "gs", "cups-pdf", "job", "gs cpu", "job cpu",
              "job/gs", "spread", "/cupspdf", "cpu/gs");
  struct Row {
    int pages;
    double toGs, toCups, cpuToGs;
  };
  std::vector<Row> warm;
  for (int pages : sizes) {
    const std::string job = jobFile(pages);
    const int runs = pages >= 500 ? 7 : pages >= 100 ? 5 : 9;
    std::vector<double> bare, backend, whole, bareCpu, wholeCpu, toBare, toBackend, cpuToBare;
    for (int i = 0; i < runs; ++i) {
      const Cost gs = Run(peers.Ghostscript(job, docs + "/bare.pdf"));
      if (peers.HaveCupsPdf()) backend.push_back(Seconds(peers.CupsPdf(job)));
      // The client viewer empties the output tray; each run starts from an empty one.
      fs::remove(peers.Tray("bench"));
      // The converter's share: from before the job to the end of what it does
      // between jobs (forking the next copy ahead), which the next turn's
      // Ghostscript run gives it time for.
      const double before = ConverterCpu(peers.home);
      const Cost j = Run(peers.Job(job, "bench", port));
      std::this_thread::sleep_for(std::chrono::milliseconds(pages >= 100 ? 100 : 30));
      const double converter = ConverterCpu(peers.home) - before;
      bare.push_back(gs.seconds);
      bareCpu.push_back(gs.cpu);
      whole.push_back(j.seconds);
      wholeCpu.push_back(j.cpu + converter);
      toBare.push_back(whole.back() / bare.back());
      cpuToBare.push_back(wholeCpu.back() / std::max(bareCpu.back(), 0.001));
      if (peers.HaveCupsPdf()) toBackend.push_back(whole.back() / backend.back());
    }
    std::sort(toBare.begin(), toBare.end());
    const Row row{pages, Median(toBare), Median(toBackend), Median(cpuToBare)};
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f-%.2f", toBare.front(), toBare.back());
    std::printf("  %5d %8.3f %8.3f %8.3f %8.3f %8.3f %7.2f %9s %6.2f %7.2f\n", pages, Median(bare), Median(backend),
                Median(whole), Median(bareCpu), Median(wholeCpu), row.toGs, spread, row.toCups, row.cpuToGs);
    warm.push_back(row);
  }

  // Cold: the port's converter ended before each job, as after ten idle minutes.
  std::printf("cold job (its converter ended before it) against bare gs\n");
  std::printf("  %5s %8s %8s %7s %9s\n", "pages", "gs", "job", "job/gs", "spread");
  std::vector<std::pair<int, double>> cold;
  for (int pages : {1, 10, 100}) {
    const std::string job = jobFile(pages);
    std::vector<double> bare, whole, toBare;
    for (int i = 0; i < (pages >= 100 ? 5 : 9); ++i) {
      EndConverters(peers.home);
      bare.push_back(Seconds(peers.Ghostscript(job, docs + "/bare.pdf")));
      fs::remove(peers.Tray("bench"));
      whole.push_back(Seconds(peers.Job(job, "bench", port)));
      toBare.push_back(whole.back() / bare.back());
    }
    std::sort(toBare.begin(), toBare.end());
    std::printf("  %5d %8.3f %8.3f %7.2f %4.2f-%4.2f\n", pages, Median(bare), Median(whole), Median(toBare),
                toBare.front(), toBare.back());
    cold.push_back({pages, Median(toBare)});
  }
  // What follows runs warm again.
  Seconds(peers.Job(jobFile(1), "bench", port));
  Seconds(peers.Job(jobFile(1), "bench", port));

  // A converter a socket unit starts when the first job connects: that job
  // waits for its interpreter instead of converting on its own.
  std::printf("first job on a converter started as it connects (a socket unit's) against bare gs\n");
  std::printf("  %5s %8s %8s %7s %9s\n", "pages", "gs", "job", "job/gs", "spread");
  const std::vector<std::string> server = ServerWithoutWarmUp(peers.home);
  std::vector<std::pair<int, double>> onConnect;
  for (int pages : {1, 10}) {
    const std::string job = jobFile(pages);
    std::vector<double> bare, whole, toBare;
    for (int i = 0; i < 9; ++i) {
      EndConverters(peers.home);
      const double gs = Seconds(peers.Ghostscript(job, docs + "/bare.pdf"));
      const pid_t started = peers.StartServer(server, port);
      if (started <= 0) break;
      fs::remove(peers.Tray("bench"));
      const double seconds = Seconds(peers.Job(job, "bench", port));
      // One that made way for another set-up left the job to convert on its own.
      const auto still = ReadProc(started);
      if (!still || still->state == 'Z' || still->name != "zorvconverter") break;
      bare.push_back(gs);
      whole.push_back(seconds);
      toBare.push_back(whole.back() / bare.back());
    }
    if (toBare.empty()) {
      std::printf("  (no converter started on its own served the job: left out)\n");
      break;
    }
    std::sort(toBare.begin(), toBare.end());
    std::printf("  %5d %8.3f %8.3f %7.2f %4.2f-%4.2f\n", pages, Median(bare), Median(whole), Median(toBare),
                toBare.front(), toBare.back());
    onConnect.push_back({pages, Median(toBare)});
  }
  Seconds(peers.Job(jobFile(1), "bench", port));
  Seconds(peers.Job(jobFile(1), "bench", port));

  // Peak memory of one job and its converter against one Ghostscript run.
  std::printf("peak PSS (MiB; the job, what it starts and its port's converter)\n");
  std::vector<std::pair<int, double>> memory;
  for (int pages : {10, 500}) {
    std::vector<double> bare, whole, toBare;
    for (int i = 0; i < 3; ++i) {
      bare.push_back(PeakPss(peers.Ghostscript(jobFile(pages), docs + "/bare.pdf"), peers.home, false));
      fs::remove(peers.Tray("bench"));
      whole.push_back(PeakPss(peers.Job(jobFile(pages), "bench", port), peers.home, true));
      toBare.push_back(whole.back() / std::max(bare.back(), 0.1));
    }
    std::printf("  %5d pages: gs %.1f, job %.1f, job/gs %.2f\n", pages, Median(bare), Median(whole), Median(toBare));
    memory.push_back({pages, Median(toBare)});
  }

  // Housekeeping in a job's path: one-page jobs in a row on a converter
  // started anew; its interpreter is replaced after every 50th job and the
  // converter itself after its 200th, and the job after each must not wait.
  EndConverters(peers.home);
  Seconds(peers.Job(jobFile(1), "bench", port));  // finds none: starts one
  std::vector<double> row;
  for (int i = 0; i < 205; ++i) {
    fs::remove(peers.Tray("bench"));
    row.push_back(Seconds(peers.Job(jobFile(1), "bench", port)));
  }
  // Within two jobs of each, whichever job of the converter's counts first.
  double afterHousekeeping = 0;
  for (int at : {50, 100, 150, 200})
    for (int i = at - 2; i <= at + 2; ++i) afterHousekeeping = std::max(afterHousekeeping, row[static_cast<std::size_t>(i)]);
  const double rowMedian = Median(row);
  const double stall = afterHousekeeping / rowMedian;
  std::printf("205 one-page jobs in a row: median %.3f s, slowest %.3f s, slowest within two jobs of the 50th, "
              "100th, 150th or 200th %.3f s\n",
              rowMedian, *std::max_element(row.begin(), row.end()), afterHousekeeping);

  // Fifty jobs of one user into one tray.
  fs::remove(peers.Tray("bench"));
  const std::string ten = jobFile(10);
  std::vector<double> appends;
  for (int i = 0; i < 50; ++i) appends.push_back(Seconds(peers.Job(ten, "bench", port)));
  const auto mean = [](auto from, auto to) { return std::accumulate(from, to, 0.0) / static_cast<double>(to - from); };
  const double firstFive = mean(appends.begin(), appends.begin() + 5), lastFive = mean(appends.end() - 5, appends.end());
  std::printf("one tray, 10-page jobs: 1st %.3f s, 50th %.3f s (mean of the first five %.3f s, of the last five %.3f s)\n",
              appends.front(), appends.back(), firstFive, lastFive);

  // Twenty users at once on ten ports (started once before, as a busy server's ports are).
  std::vector<zorv::ProcessRequest> jobs, runs;
  for (int i = 1; i <= 20; ++i) {
    char user[16], name[32];
    std::snprintf(user, sizeof user, "user%02d", i);
    std::snprintf(name, sizeof name, "ScrivaneZORVThread%02d", (i - 1) % 10 + 1);
    jobs.push_back(peers.Job(ten, user, name));
    runs.push_back(peers.Ghostscript(ten, docs + "/bare" + std::to_string(i) + ".pdf"));
  }
  Together(jobs);
  std::vector<double> together, bareTogether, throughput, cpuRatio;
  for (int round = 0; round < 5; ++round) {
    const Cost g = Together(runs);
    const double before = ConverterCpu(peers.home);
    const Cost j = Together(jobs);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double converter = ConverterCpu(peers.home) - before;
    bareTogether.push_back(g.seconds);
    together.push_back(j.seconds);
    throughput.push_back(g.seconds / j.seconds);
    cpuRatio.push_back((j.cpu + converter) / std::max(g.cpu, 0.001));
  }
  std::sort(throughput.begin(), throughput.end());
  std::printf("20 at once on 10 ports, 10 pages each: gs %.3f s, jobs %.3f s; throughput %.2f (%.2f-%.2f), "
              "CPU per job / gs %.2f\n",
              Median(bareTogether), Median(together), Median(throughput), throughput.front(), throughput.back(),
              Median(cpuRatio));

  // What ten ports' converters hold between jobs: the price of keeping them ready.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const Converters idle = OurConverters(AllProcs(), peers.home);
  double held = 0;
  for (const auto* group : {&idle.servers, &idle.workers})
    for (const ProcInfo& p : *group) held += PssMiB(p.pid);
  std::printf("between jobs %zu ports' converters hold %.1f MiB (PSS), %.1f MiB a port\n", idle.servers.size(), held,
              held / static_cast<double>(std::max<std::size_t>(idle.servers.size(), 1)));

  std::printf("against the targets\n");
  for (const auto& [pages, r] : cold) {
    const std::string what = "cold job / gs, " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
    Verdict(what.c_str(), r, 1.0, true);
  }
  for (const auto& [pages, r] : onConnect) {
    const std::string what = "started on connect / gs, " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
    Verdict(what.c_str(), r, 1.0, true);
  }
  for (const Row& r : warm) {
    const std::string what = "warm job / gs, " + std::to_string(r.pages) + (r.pages == 1 ? " page" : " pages");
    Verdict(what.c_str(), r.toGs, r.pages <= 10 ? 0.3 : r.pages <= 100 ? 0.6 : 0.9, true);
  }
  for (const Row& r : warm) {
    const std::string what = "CPU per job / gs, " + std::to_string(r.pages) + (r.pages == 1 ? " page" : " pages");
    Verdict(what.c_str(), r.cpuToGs, r.pages <= 10 ? 0.6 : 1.0, true);
  }
  for (const Row& r : warm) {
    if (r.toCups <= 0) continue;
    const std::string what = "job / cups-pdf backend, " + std::to_string(r.pages) + (r.pages == 1 ? " page" : " pages");
    Verdict(what.c_str(), r.toCups, 1.0, true);
  }
  for (const auto& [pages, r] : memory) {
    const std::string what = "peak PSS / gs, " + std::to_string(pages) + " pages";
    Verdict(what.c_str(), r, 2.0, true);
  }
  Verdict("slowest job after housekeeping / median", stall, 1.5, true);
  Verdict("50th append / 1st append", appends.back() / appends.front(), 2.0, true);
  Verdict("last five appends / first five", lastFive / firstFive, 2.0, true);
  Verdict("throughput of 20 jobs / 20 gs runs", Median(throughput), 1.5, false);
  Verdict("CPU of 20 jobs / 20 gs runs", Median(cpuRatio), 1.0, true);

  // What the backend wrote goes with the rest.
  if (peers.HaveCupsPdf()) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/root/PDF", ec))
      if (e.path().filename().string().rfind(peers.title, 0) == 0) fs::remove(e.path(), ec);
  }
  EndConverters(peers.home);
  fs::remove_all(peers.home);
  return 0;
}
