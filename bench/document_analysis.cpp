// Analysis time per page beyond the text extraction: a 50-page invoice run
// with commands and translation rules goes through document analysis from its
// page text records. When the text extractor is available the same invoice,
// made into a PDF by Ghostscript, is also analysed whole, and the extraction
// alone is the baseline of the ratio; and a 500-page statement without
// commands or rules (the whole-job benchmark's document) is analysed from its
// extracted records, the steps after extraction timed one by one.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/tables/command_table.h"
#include "jobengine/analysis/command_detection.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/document_analysis.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/analysis/translation_rules.h"

namespace {

namespace fs = std::filesystem;
using zorv::Runtime;

constexpr int kPages = 50;
// Three of these lines are the address, the command and the invoice number, so the loops over
// articles run 57 times.
constexpr int kLinesPerPage = 60;
constexpr int kRounds = 20;

// Units of 108 per inch, as the extractor writes them.
std::string Records() {
  // Builds the record text in memory: a PAGE line opens each page, then come its records with
  // position, colour and text. The order within a page is deliberately not the reading order, so
  // the analysis has sorting to do.
  std::string text;
  for (int p = 1; p <= kPages; ++p) {
    text += "PAGE:" + std::to_string(p) + "\r\n";
    // The colour 254, 1, 1 must equal the command colour set in MakeRuntime; in another colour
    // this text would not stand out as a command. The remainder by 7 gives seven different
    // addresses over the 50 pages.
    text += zorv::RecordLine(900, 60, 1100, 80, 254, 1, 1, "customer" + std::to_string(p % 7) + "@example.com") + "\r\n";
    // Pages 10, 20, 30, 40 and 50 carry EOP in place of the form number.
    text += zorv::RecordLine(900, 90, 1000, 110, 254, 1, 1, p % 10 == 0 ? "EOP" : "01") + "\r\n";
    text += zorv::RecordLine(100, 60, 400, 82, 0, 0, 0, "INV" + std::to_string(100000 + p)) + "\r\n";
    for (int line = 0; line < kLinesPerPage - 3; ++line) {
      const int top = 150 + line * 18;
      // Two runs per visual line of different heights, written right to left.
      text += zorv::RecordLine(700, top + 1, 850, top + 15, 0, 0, 0, std::to_string(line * 3.75)) + "\r\n";
      text += zorv::RecordLine(100, top, 650, top + 16, line % 5 ? 0 : 51, line % 5 ? 0 : 102, line % 5 ? 0 : 153,
                               "Article " + std::to_string(p * 100 + line) + " description") + "\r\n";
    }
  }
  return text;
}

std::string PostScript() {
  std::string ps = "%!PS-Adobe-3.0\n/Helvetica findfont 10 scalefont setfont\n";
  for (int p = 1; p <= kPages; ++p) {
    // The PostScript colour parts run from 0 to 1: 0.996 * 255 is about 254 and 0.004 * 255 about
    // 1, which gives the command colour of MakeRuntime again.
    ps += "0.996 0.004 0.004 setrgbcolor 400 800 moveto (customer" + std::to_string(p % 7) + "@example.com) show\n";
    ps += "0 setgray 54 800 moveto (INV" + std::to_string(100000 + p) + ") show\n";
    // PostScript counts upwards from the foot of the page, so the lines go down from 760 to 760 -
    // 56 * 12 = 88 and stay on the sheet.
    for (int line = 0; line < kLinesPerPage - 3; ++line)
      ps += "54 " + std::to_string(760 - line * 12) + " moveto (Article " + std::to_string(p * 100 + line) +
            " description) show\n";
    ps += "showpage\n";
  }
  return ps;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::unique_ptr<Runtime> MakeRuntime(const fs::path& home, bool withRules = true) {
  auto rt = std::make_unique<Runtime>();
  rt->folders.ProgramFolder = home.string() + "/";
  rt->folders.DataRoot = home.string() + "/";
  rt->job.folders.PortTempFolder = (home / "ZORVTemp" / "port01").string();
  rt->log.EchoLostRecordsToStderr = false;
  fs::create_directories(rt->job.folders.PortTempFolder);
  fs::create_directories(home / "zorvdata");
  auto& id = rt->job.identity;
  id.UserName = "bench";
  id.JobOwnerLower = "bench";
  id.DocumentName = "Invoice run";
  id.PostScriptData = true;
  id.JobForm = "01";
  rt->job.CurrentLanguage = "EN";
  rt->job.PdfQualityText = "prepress";
  // These three values are the colour that marks text as a command; Records and PostScript write
  // their commands in it.
  rt->settings.setValue(zorv::S::commandred_Value, 254);
  rt->settings.setValue(zorv::S::CommandGreen_Value, 1);
  rt->settings.setValue(zorv::S::CommandBlue_Value, 1);
  rt->settings.setValue(zorv::S::LogLevel_Value, 1);
  // Only rule 0 is shaped like text of the invoice. The other 19 begin with Word1 to Word19, which
  // no page contains, so they add lookup work without a translation.
  for (int i = 0; i < (withRules ? 20 : 0); ++i) {
    zorv::CommandRow rule;
    rule.Field = i == 0 ? "INV??????" : "Word" + std::to_string(i) + "????";
    rule.TranslatesTo = "??????";
    rule.BlueTo = 9;
    rt->commands.Rows.push_back(rule);
  }
  // Compiling comes after the rows are filled in, and also runs when there are no rules, so both
  // kinds of runtime are set up alike.
  zorv::CompileCommandTable(*rt);
  return rt;
}

// Seconds per run of `analyse`, the best of `rounds`.
template <typename F>
double Best(int rounds, F analyse) {
  // The start value lies above any real run, so the first run replaces it. The minimum is kept
  // because other load on the machine can only add time.
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    analyse();
    best = std::min(best, Seconds(start));
  }
  return best;
}

// The whole-job benchmark's statement: extracted once, then analysed from
// its records; each step after extraction also on its own.
void Statement(const fs::path& home) {
  constexpr int kStatementPages = 500;
  fs::create_directories(home);
  // A runtime of its own without rules, so nothing from the invoice run reaches these figures.
  auto rt = MakeRuntime(home, false);
  rt->job.identity.JobForm = "01";
  const fs::path ps = home / "statement.ps";
  zorv::bench::WriteStatementJob(ps.string(), kStatementPages);
  // Ghostscript writes to the job's own PDF path because the extraction is given only the runtime
  // and the job, not a file name. The quotes keep the shell from splitting the paths.
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/printer -o '" +
                         zorv::JobPdfPath(*rt, rt->job) + "' '" + ps.string() + "' >/dev/null 2>&1";
  // Without a PDF there is nothing to extract, so the function ends without printing a line.
  if (std::system(gs.c_str()) != 0) return;
  const fs::path records = home / "records.xml";
  // The extraction runs once and outside the timing. If it gives no result, a single page without
  // text is written so that the records file still exists.
  zorv::WriteRecordPieces(records.string(),
                          zorv::ExtractPageTextRecords(*rt, rt->job).value_or(zorv::RecordPieces{"PAGE:1\r\n"}));
  zorv::AnalysisOptions fromRecords;
  fromRecords.RecordsFile = records.string();
  const double analysis = Best(7, [&] {
    // Set again before each run, so that each starts from the same page count.
    rt->job.DocumentPageCount = kStatementPages;
    zorv::AnalyseDocument(*rt, fromRecords);
  });
  // The steps hand their records on as the analysis does.
  double sort = 1e9, translate = 1e9, detect = 1e9;
  // Each step keeps its own best time, so the three figures may come from different rounds and
  // need not add up to the analysis time.
  for (int round = 0; round < 7; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> sorted = zorv::ReadSortedTemp(*rt, records.string());
    sort = std::min(sort, Seconds(start));
    start = std::chrono::steady_clock::now();
    // The records are moved from step to step, which leaves the earlier variable spent; that is
    // why every round reads the file again.
    zorv::RecordSet translated = zorv::TranslateRecordSet(*rt, std::move(sorted));
    translate = std::min(translate, Seconds(start));
    start = std::chrono::steady_clock::now();
    std::ostringstream values;
    zorv::DetectCommands(*rt, std::move(translated), values);
    detect = std::min(detect, Seconds(start));
  }
  std::printf("statement of %d pages, no commands or rules, beyond extraction: %.1f ms "
              "(sort %.1f ms, translation %.1f ms, detection %.1f ms)\n",
              kStatementPages, analysis * 1000, sort * 1000, translate * 1000, detect * 1000);
}

}  // namespace

int main() {
  // The process number in the name keeps two benchmarks running at once out of each other's files.
  const fs::path home = fs::temp_directory_path() / ("zorv_bench_analysis_" + std::to_string(::getpid()));
  fs::create_directories(home);
  auto rt = MakeRuntime(home);
  const fs::path records = home / "records.xml";
  // The temporary stream closes at the end of the statement, so the records are on file before the
  // analysis opens them.
  std::ofstream(records, std::ios::binary) << Records();

  zorv::AnalysisOptions fromRecords;
  fromRecords.RecordsFile = records.string();
  const double analysis = Best(kRounds, [&] {
    rt->job.DocumentPageCount = kPages;
    zorv::AnalyseDocument(*rt, fromRecords);
  });
  std::printf("analysis beyond extraction: %.3f ms per page (%d pages, %d records per page; target < 5 ms)\n",
              analysis * 1000 / kPages, kPages, kLinesPerPage);

  // The whole analysis of a PDF, when the text extractor is there.
  const fs::path ps = home / "invoice.ps";
  std::ofstream(ps, std::ios::binary) << PostScript();
  const std::string pdf = zorv::JobPdfPath(*rt, rt->job);
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/prepress -o '" + pdf +
                         "' '" + ps.string() + "' >/dev/null 2>&1";
  const int status = std::system(gs.c_str());
  bool extracted = false;
  // The exit code has a meaning only after a normal exit, so that is tested first. If gs is not
  // installed the shell exits with 127, and the PDF part is skipped.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    const std::optional<zorv::RecordPieces> pages = zorv::ExtractPageTextRecords(*rt, rt->job);
    // A first page with one line holds only its PAGE mark and no text, so more than one line is
    // needed to count as extracted.
    extracted = pages && pages->size() > 0 && zorv::RecordLinesOf(pages->front()).size() > 1;
  }
  if (extracted) {
    const double extraction = Best(5, [&] { zorv::ExtractPageTextRecords(*rt, rt->job); });
    const double whole = Best(5, [&] {
      // No records file is given here, so the run includes the extraction. The count goes back to
      // 0 so that no run starts with the pages of the one before.
      rt->job.DocumentPageCount = 0;
      zorv::AnalyseDocument(*rt);
    });
    // With 0.100 s for extraction and 0.150 s for the whole, this prints 2 ms, 3 ms and 1 ms per
    // page and a ratio of 1.50.
    std::printf("extraction: %.3f ms per page; whole analysis of the PDF: %.3f ms per page; "
                "beyond extraction %.3f ms per page (whole / extraction = %.2f)\n",
                extraction * 1000 / kPages, whole * 1000 / kPages, (whole - extraction) * 1000 / kPages,
                whole / extraction);
  } else {
    std::printf("text extractor not available: the whole analysis of a PDF was not measured\n");
  }
  // The statement takes its records from the same extractor, so it is run only once that has
  // proved to work. Its folder lies inside home and is removed with it.
  if (extracted) Statement(home / "statement");
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
