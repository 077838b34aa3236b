// The PDF toolbox against pdftk: the same pdftk requests through our
// operations, in process as the job engine runs them, and through Debian's
// pdftk (pdftk-java: `apt-get install pdftk-java`, for this benchmark only), a
// process per request. Prints the median times and their ratio per operation
// (target: at least 10x), and the milliseconds per page of the text extractor
// and of pdftotext (target for the records: under 2 ms). First, what the
// output tray costs a 500-page job besides its pages: its page count the
// first time and again for the same bytes, and its document information
// written behind the job's bytes against a whole write of its pages, and what
// an append costs as the tray fills (these parts run without pdftk too).
// Usage: build/bench/bench_pdf_tools [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/pdftk_request.h"
#include "platform/pdftext/plain_text.h"
#include "platform/pdftext/text_records.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Median(times);
}

bool Run(std::vector<std::string> args) {
  zorv::ProcessRequest r;
  r.Arguments = std::move(args);
  r.Timeout = std::chrono::minutes(2);
  return zorv::RunProcess(r).ExitCode == 0;
}

// A business-letter-like job: 60 coloured lines on each page.
std::string JobPostScript(int pages) {
  std::ostringstream ps;
  ps << "%!PS\n/Helvetica findfont 10 scalefont setfont\n";
  for (int p = 1; p <= pages; ++p) {
    for (int line = 0; line < 60; ++line)
      ps << (line % 7) / 7.0 << " " << (line % 3) / 3.0 << " " << (line % 5) / 5.0 << " setrgbcolor 50 "
         << 800 - line * 12 << " moveto (Page " << p << " line " << line << " Invoice 4711 amount 12.50 EUR) show\n";
    ps << "showpage\n";
  }
  return ps.str();
}

bool MakePdf(const std::string& ps, const std::string& pdf) {
  std::ofstream(pdf + ".ps") << ps;
  return Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/prepress", "-o", pdf,
              pdf + ".ps"});
}

// The output tray's bookkeeping of a 500-page job, in process.
bool TrayBookkeeping(const std::string& work, int runs) {
  const std::string job = work + "/tray500.pdf", info = work + "/trayinfo.txt", out = work + "/tray.pdf";
  if (!MakePdf(JobPostScript(500), job)) return false;
  std::ofstream(info) << "InfoKey: Creator\r\nInfoValue: Scrivane ZORV\r\nInfoKey: Producer\r\nInfoValue: Scrivane ZORV\r\n";
  std::string bytes;
  {
    std::ifstream in(job, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::vector<std::string> count = {job, "dump_data", "output", work + "/traydump.txt"};
  int variant = 0;
  // Other bytes each time (line ends behind the end): a document not counted before.
  const double first = MedianMs(runs, [&] {
    std::ofstream(job, std::ios::binary) << bytes << std::string(static_cast<std::size_t>(++variant), '\n');
    zorv::pdf::RunPdftk(count, work);
  });
  const double again = MedianMs(runs, [&] { zorv::pdf::RunPdftk(count, work); });
  const double update = MedianMs(runs, [&] {
    zorv::pdf::RunPdftk({job, "update_info_utf8", info, "output", out, "allow", "AllFeatures"}, work);
  });
  const double whole = MedianMs(runs, [&] { zorv::pdf::RunPdftk({job, "cat", "output", out}, work); });
  std::printf("output tray, 500 pages: count %.1f ms, again %.1f ms; information %.1f ms, whole write %.1f ms\n\n",
              first, again, update, whole);
  return true;
}

// A tray many jobs went into: one 10-page job appended after another, each
// append timed; the median of five around the 1st, 100th and 300th. An
// append reads of the tray only what its update needs, so it should cost
// about the same whatever the tray holds.
bool TrayAppends(const std::string& work) {
  const std::string job = work + "/append10.pdf", tray = work + "/appendtray.pdf";
  if (!MakePdf(JobPostScript(10), job)) return false;
  fs::copy_file(job, tray, fs::copy_options::overwrite_existing);
  const std::vector<std::pair<std::string, std::string>> info = {{"Creator", "Scrivane ZORV"}};
  std::vector<double> times;
  for (int i = 0; i < 302; ++i) {
    const auto start = Clock::now();
    if (!zorv::pdf::AppendPagesInPlace(tray, {job, ""}, info).Appended) return false;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const auto around = [&](std::size_t at) {
    const std::size_t from = at < 2 ? 0 : at - 2;
    return Median(std::vector<double>(times.begin() + static_cast<std::ptrdiff_t>(from),
                                      times.begin() + static_cast<std::ptrdiff_t>(from + 5)));
  };
  std::printf("tray appends, 10 pages: 1st %.2f ms, 100th %.2f ms, 300th %.2f ms\n\n", around(0), around(99),
              around(297));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string work = (fs::temp_directory_path() / "zorvbench-XXXXXX").string();
  if (!::mkdtemp(work.data())) return 1;
  const bool measured = TrayBookkeeping(work, runs);
  if (!measured) std::fprintf(stderr, "Ghostscript could not make the 500-page job\n");
  if (!TrayAppends(work)) std::fprintf(stderr, "the tray appends could not be measured\n");
  if (!Run({"pdftk", "--version"})) {
    std::fprintf(stderr, "pdftk is not installed: apt-get install pdftk-java\n");
    std::error_code ec;
    fs::remove_all(work, ec);
    return 2;
  }
  const std::string job = work + "/job.pdf", big = work + "/big.pdf", lh = work + "/lh.pdf", info = work + "/info.txt";
  if (!MakePdf(JobPostScript(50), job) || !MakePdf(JobPostScript(200), big) ||
      !MakePdf("%!PS\n/Times-Roman findfont 18 scalefont setfont 72 800 moveto (LETTERHEAD ONE) show showpage\n"
               "72 800 moveto (LETTERHEAD TWO) show showpage\n",
               lh)) {
    std::fprintf(stderr, "Ghostscript could not make the fixtures\n");
    return 1;
  }
  // InfoBegin lines: pdftk-java takes only the first pair without them.
  std::ofstream(info) << "InfoBegin\nInfoKey: Title\nInfoValue: Rechnung M\xC3\xBCller\nInfoBegin\nInfoKey: Author\n"
                         "InfoValue: Scrivane ZORV\n";
  fs::create_directories(work + "/burst");

  struct Operation {
    const char* name;
    std::vector<std::string> args;
  };
  const std::string out = work + "/out.pdf";
  const std::vector<Operation> operations = {
      {"page count (dump_data)", {job, "dump_data", "output", work + "/dump.txt"}},
      {"cat ranges + turn", {job, "cat", "1-10", "12-20east", "30-end", "output", out}},
      {"burst", {job, "burst", "output", work + "/burst/page_%01d.pdf"}},
      {"background", {job, "background", lh, "output", out}},
      {"stamp", {job, "stamp", lh, "output", out}},
      {"multibackground", {job, "multibackground", lh, "output", out}},
      {"multistamp", {job, "multistamp", lh, "output", out}},
      {"encrypt_40bit", {job, "output", out, "encrypt_40bit", "owner_pw", "own", "user_pw", "usr", "allow", "Printing"}},
      {"encrypt_128bit", {job, "output", out, "encrypt_128bit", "owner_pw", "own", "allow", "Printing", "CopyContents"}},
      {"update_info_utf8", {job, "update_info_utf8", info, "output", out}},
  };

  bool met = true;
  std::printf("%-24s %10s %10s %8s\n", "operation (50 pages)", "ours ms", "pdftk ms", "ratio");
  for (const Operation& op : operations) {
    double ours = MedianMs(runs, [&] {
      if (!zorv::pdf::RunPdftk(op.args, work).Succeeded) std::fprintf(stderr, "ours failed: %s\n", op.name);
    });
    std::vector<std::string> command = {"pdftk"};
    command.insert(command.end(), op.args.begin(), op.args.end());
    double theirs = MedianMs(runs, [&] {
      if (!Run(command)) std::fprintf(stderr, "pdftk failed: %s\n", op.name);
    });
    double ratio = theirs / std::max(ours, 0.001);
    met = met && ratio >= 10;
    std::printf("%-24s %10.1f %10.1f %7.1fx\n", op.name, ours, theirs, ratio);
  }

  double records = MedianMs(runs, [&] { zorv::pdftext::ExtractTextRecords(big); }) / 200;
  double plain = MedianMs(runs, [&] { zorv::pdftext::ExtractPlainText(big, zorv::pdftext::PlainTextMode::Raw, true); }) / 200;
  met = met && records < 2;
  std::printf("\ntext records: %.3f ms per page (target under 2)\n", records);
  std::printf("pdftotext:    %.3f ms per page\n", plain);
  std::printf("\n%s\n", met ? "all targets met" : "a target was missed");
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
