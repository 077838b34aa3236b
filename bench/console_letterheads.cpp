// The letterhead previews' costs, both sides measured in this run:
// - the console's start to idle with three letterheads set, against a start
//   with none (a console started with a script that quits at once; target
//   under 1.05x): the previews are drawn only when their page opens;
// - opening the letterhead page (the previews brought up to date and the
//   three first pages drawn into their panes) against the page renderer
//   drawing the same three pages at pane size (target under 1.5x).
// Prints the medians of five rounds and the ratios.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/process/process_runner.h"
#include "common/files/whole_file.h"
#include "console/console_session.h"
#include "console/startup/console_startup.h"
#include "console/forms/letterhead_previews.h"
#include "console/forms/letterhead_render.h"
#include "platform/pdftext/text_module.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kPaneWidth = 400, kPaneHeight = 420;

using Clock = std::chrono::steady_clock;

using Folder = zorv::bench::TempFolder;
using zorv::bench::Median;

// An A4 letterhead: a coloured band, a frame and a few lines of text.
std::string LetterheadPdf(int n) {
  std::string content = "0.1 0.3 0.7 rg 0 770 595 72 re f 0 0 0 RG 2 w 40 40 515 720 re S BT /F1 24 Tf 1 1 1 rg 60 795 Td (";
  content += "Letterhead " + std::to_string(n) + ") Tj ET BT /F1 9 Tf 0 0 0 rg 60 60 Td (Street 1, 1000 Town) Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (std::size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Seconds from the console's start to its end, with a script of `lines`.
double RunConsole(const fs::path& home, const fs::path& scripts, const std::string& lines) {
  const std::string script = (scripts / "script.txt").string();
  zorv::WriteWholeFile(script, lines);
  zorv::ProcessRequest request;
  request.Arguments = {zorv::bench::BinFolder() + "/scrivanezorv"};
  request.Environment = {"SCRIVANEZORV_HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen",
                         "ZORV_CONSOLE_SCRIPT=" + script};
  request.Timeout = std::chrono::seconds(120);
  const auto start = Clock::now();
  const zorv::ProcessResult r = zorv::RunProcess(request);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (r.ExitCode != 0) std::fprintf(stderr, "console ended with %d: %s\n", r.ExitCode, r.Errors.c_str());
  return s;
}

class SilentPrompter : public zorv::Prompter {
 public:
  zorv::PromptReply Ask(const zorv::Prompt& prompt) override { return zorv::UnansweredReply(prompt); }
};
class SilentShell : public zorv::Shell {
 public:
  void Open(const std::string&) override {}
  void ShowInFolder(const std::string&) override {}
  bool Print(const std::string&) override { return true; }
};

}  // namespace

int main() {
  Folder none, three, scripts;
  std::vector<std::string> files;
  for (int n = 1; n <= 3; ++n) {
    files.push_back((three.path / ("letter" + std::to_string(n) + ".pdf")).string());
    zorv::WriteWholeFile(files.back(), LetterheadPdf(n));
  }
  RunConsole(none.path, scripts.path, "quit\n");
  RunConsole(three.path, scripts.path,
             "set Watermark1 " + files[0] + "\nset Watermark2 " + files[1] + "\nset Watermark3 " + files[2] +
                 "\nclick SaveInstallation\nquit\n");

  std::vector<double> startNone, startThree;
  for (int round = 0; round < kRounds; ++round) {
    startNone.push_back(RunConsole(none.path, scripts.path, "quit\n"));
    startThree.push_back(RunConsole(three.path, scripts.path, "quit\n"));
  }

  // Opening the page, in this process: the console's handler and drawing.
  ::setenv("SCRIVANEZORV_HOME", three.path.c_str(), 1);
  zorv::Runtime rt;
  rt.log.EchoLostRecordsToStderr = false;
  SilentPrompter prompter;
  SilentShell shell;
  zorv::ConsoleSession session(rt, prompter, shell);
  if (zorv::StartConsole(session, "scrivanezorv") != zorv::ConsoleStart::Running) {
    std::fprintf(stderr, "the console did not start\n");
    return 1;
  }
  rt.settings.set(zorv::S::Watermark1_Text, files[0]);
  rt.settings.set(zorv::S::Watermark2_Text, files[1]);
  rt.settings.set(zorv::S::Watermark3_Text, files[2]);
  std::vector<double> opens, bare;
  for (int round = 0; round < kRounds; ++round) {
    for (auto& pane : session.view.Forms.Letterheads.Panes) pane = zorv::PreviewPane{};
    auto start = Clock::now();
    zorv::RefreshPdfPreviews(session);
    for (const auto& pane : session.view.Forms.Letterheads.Panes)
      if (!zorv::RenderLetterheadPreview(pane.Shown, kPaneWidth, kPaneHeight))
        std::fprintf(stderr, "%s was not drawn\n", pane.Shown.c_str());
    opens.push_back(std::chrono::duration<double>(Clock::now() - start).count());

    start = Clock::now();
    const double dpi = std::min(kPaneWidth / (595.0 / 72.0), kPaneHeight / (842.0 / 72.0));
    for (const std::string& file : files) zorv::pdftext::ModulePageRenderer(file).RenderColour(0, dpi);
    bare.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }

  const double startRatio = Median(startThree) / Median(startNone);
  const double openRatio = Median(opens) / Median(bare);
  std::printf("console start to idle: three letterheads against none\n");
  std::printf("  three    %.3f s (median of %d)\n", Median(startThree), kRounds);
  std::printf("  none     %.3f s (median of %d)\n", Median(startNone), kRounds);
  std::printf("  ratio    %.3f (target under 1.05)%s\n", startRatio, startRatio < 1.05 ? "" : "  MISSED");
  std::printf("letterhead page opened: three previews at %d x %d against the bare renderer\n", kPaneWidth, kPaneHeight);
  std::printf("  page     %.4f s (median of %d)\n", Median(opens), kRounds);
  std::printf("  bare     %.4f s (median of %d)\n", Median(bare), kRounds);
  std::printf("  ratio    %.2f (target under 1.50)%s\n", openRatio, openRatio < 1.5 ? "" : "  MISSED");
  return 0;
}
