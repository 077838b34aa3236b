// Wall time of a whole job (a 10-page PostScript job without commands, printed
// to the output tray) against the bare Ghostscript conversion of the same
// file, measured in one run. Prints the ratio; the target is under 1.3.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/port_handover.h"
#include "common/process_runner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string BinFolder() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string() + "/bin";
}

double Seconds(const zorv::ProcessRequest& request) {
  auto start = Clock::now();
  zorv::ProcessResult r = zorv::RunProcess(request);
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (r.ExitCode != 0) std::fprintf(stderr, "%s exited %d: %s\n", request.Arguments[0].c_str(), r.ExitCode, r.Errors.c_str());
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::string home = (fs::temp_directory_path() / ("zorv-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(home);
  const std::string job = home + "/job.ps";
  {
    std::ofstream ps(job);
    ps << "%!PS-Adobe-3.0\n%%Title: Benchmark\n%%EndComments\n/Helvetica findfont 10 scalefont setfont\n";
    for (int page = 1; page <= 10; ++page) {
      for (int line = 0; line < 60; ++line)
        ps << "50 " << 780 - line * 12 << " moveto (Page " << page << " line " << line
           << " of a statement without commands, 12.50 EUR) show\n";
      ps << "showpage\n";
    }
  }
  if (geteuid() == 0) {
    // A job never runs as root: it takes the owner of the program folder.
    std::error_code ec;
    fs::permissions(home, fs::perms::all, ec);
    std::string chown = "chown -R lp:lp '" + home + "'";
    if (std::system(chown.c_str()) != 0) std::fprintf(stderr, "cannot hand the folder to lp\n");
  }

  zorv::ProcessRequest gs;
  gs.Arguments = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dPDFSETTINGS=/printer", "-sDEVICE=pdfwrite",
                  "-sOutputFile=" + home + "/bare.pdf", job};
  zorv::ProcessRequest zorvJob;
  zorvJob.Arguments = {BinFolder() + "/scrivanezorv", job};
  zorv::PortVariables port;
  port.User = "bench";
  port.Port = "ScrivaneZORVThread01";
  port.JobId = "1";
  port.DocumentName = "Benchmark";
  zorvJob.Environment = zorv::PortVariableEntries(port);
  zorvJob.Environment.push_back("SCRIVANEZORV_HOME=" + home);

  Seconds(zorvJob);  // first run creates the folders and settings
  std::vector<double> bare, whole;
  // The client viewer empties the output tray; each run starts from an empty one.
  const std::string outputTray = home + "/userdata/bench/Output Tray/Output.pdf";
  for (int i = 0; i < 7; ++i) {
    bare.push_back(Seconds(gs));
    fs::remove(outputTray);
    whole.push_back(Seconds(zorvJob));
  }
  const double b = Median(bare), w = Median(whole);
  std::printf("bare Ghostscript conversion: %.3f s\nwhole job:                   %.3f s\nratio:                       %.2f (target < 1.30)\n",
              b, w, w / b);
  fs::remove_all(home);
  return 0;
}
