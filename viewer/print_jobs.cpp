/*
 * Prints the jobs that wait as pairs of files in the user's print folder, a .txt that describes
 * the job and a .pdf or .rtf companion that holds the content. ProcessPrintJobs takes them in name
 * order and picks one of three ways: a print command through ReadCommandJob, raw data through
 * PrintFileRaw, or rich text that PrintRtfJob renders to PDF first. Printer names from settings or
 * job text are matched to installed queues by FindPrinterQueue. The helpers report by text, where
 * empty means success; a printed pair is deleted and a failed one renamed.
 */
#include "viewer/print_jobs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "platform/print/default_queue.h"
#include "platform/print/paper_sources.h"
#include "platform/print/raw_print.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using Orientation = print::PdfPrintJob::Orientation;

// The user printer of a job's printer number (0 the label printer) and its tray list.
TextSetting UserPrinter(int number) {
  // Number 0 takes the fifth setting, 1 to 4 the setting of the same number. The index is not
  // checked here: callers pass 0 to 4, as CutPrinterMarker and the digit test in ProcessPrintJobs
  // ensure.
  static const TextSetting printers[] = {S::Printer5_Text, S::Printer1_Text, S::Printer2_Text, S::Printer3_Text,
                                         S::Printer4_Text};
  return printers[number];
}
TextSetting UserPrinterTray(int number) {
  // Same order as in UserPrinter, so that one number selects a printer together with its own tray
  // list.
  static const TextSetting trays[] = {S::PrinterListTray5_Text, S::PrinterListTray1_Text, S::PrinterListTray2_Text,
                                      S::PrinterListTray3_Text, S::PrinterListTray4_Text};
  return trays[number];
}

// The number after an RTF control word, up to the next backslash; 0 when
// the word is missing or no number follows it.
long RtfValue(const std::string& rtf, std::string_view word) {
  const std::size_t at = rtf.find(word);
  if (at == std::string::npos) return 0;
  const std::size_t from = at + word.size();
  // "\paperw5760\paperh" gives 5760. With no later backslash the length is merely too large, and
  // substr stops at the end of the text.
  const std::string value = Trim(rtf.substr(from, rtf.find('\\', from) - from));
  return IsInteger(value) ? static_cast<long>(ToIntDef(value, 0)) : 0;
}

// The label text with a page of `paper` and no margins, for a label
// that names no paper of its own.
std::string WithPaper(const std::string& rtf, const print::PaperSize& paper) {
  const std::size_t header = rtf.find("\\rtf");
  if (header == std::string::npos) return rtf;
  // Steps over the four characters of \rtf and its version digits, so the page settings land right
  // behind the header: {\rtf1\ansi becomes {\rtf1, the settings, \ansi.
  std::size_t end = header + 4;
  while (end < rtf.size() && rtf[end] >= '0' && rtf[end] <= '9') ++end;
  // A twip is a twentieth of a point; adding 0.5 before the cast rounds. 288 points give 5760.
  auto twips = [](double points) { return std::to_string(static_cast<long>(points * 20 + 0.5)); };
  return rtf.substr(0, end) + "\\paperw" + twips(paper.Width) + "\\paperh" + twips(paper.Height) +
         "\\margl0\\margr0\\margt0\\margb0" + rtf.substr(end);
}

std::string RenderRtf(const std::string& rtf, const std::string& pdf) {
  ProcessRequest request;
  request.Arguments = {"abiword", "--to=pdf", "-o", pdf, rtf};
  request.WorkingFolder = fs::path(rtf).parent_path().string();
  request.Timeout = std::chrono::minutes(2);
  const ProcessResult run = RunProcess(request);
  std::error_code ec;
  // An exit code of 0 is not enough, the PDF must also be there.
  if (run.ExitCode == 0 && fs::is_regular_file(pdf, ec)) return {};
  if (!run.Started) return "abiword cannot be started: " + run.StartError;
  return "the label could not be rendered" + (Trim(run.Errors).empty() ? "" : ": " + Trim(run.Errors));
}

// A failed job stays with its companion, out of later pumps' way.
void SetAside(const std::string& txt, const std::string& companion) {
  std::error_code ec;
  // The companion goes first: if the second rename fails, the job is skipped for want of its
  // companion instead of being tried again. With both renamed, the extension is no longer .txt and
  // the folder scan passes the job by.
  fs::rename(companion, companion + ".failed", ec);
  fs::rename(txt, txt + ".failed", ec);
}

}  // namespace

// Tries from strict to loose: the full name, then the name cut at a parenthesis or bracket, then
// that cut name as a prefix. "Labels (front) [2]" is thus sought as "Labels" once no queue bears
// the full name, and "Labels_2" is taken when none is called "Labels". Within a pass the first in
// the installed order wins; empty means not found.
std::string FindPrinterQueue(const std::vector<print::ListedDestination>& installed, const std::string& name) {
  const std::string printer = Trim(name);
  if (printer.empty()) return {};
  for (const print::ListedDestination& d : installed)
    if (EqualsIgnoreCase(d.Name, printer) || EqualsIgnoreCase(d.Info, printer)) return d.Name;
  std::string cut = printer;
  if (const std::size_t paren = cut.find('('); paren != std::string::npos) cut = Trim(cut.substr(0, paren));
  if (const std::size_t bracket = cut.find('['); bracket != std::string::npos) cut = Trim(cut.substr(0, bracket));
  // An empty prefix would match the first queue there is, so a name such as "(front)" ends here.
  if (cut.empty()) return {};
  for (const print::ListedDestination& d : installed)
    if (EqualsIgnoreCase(d.Name, cut) || EqualsIgnoreCase(d.Info, cut)) return d.Name;
  for (const print::ListedDestination& d : installed)
    if (StartsWithIgnoreCase(d.Name, cut) || (!d.Info.empty() && StartsWithIgnoreCase(d.Info, cut))) return d.Name;
  return {};
}

// "Manual (thick) - Landscape (4)" gives landscape and tray 4: the last parenthesis counts, so one
// in the tray's name does no harm. An entry without parentheses leaves the choice at its defaults.
TrayChoice ReadTrayEntry(const std::string& entry) {
  TrayChoice choice;
  if (entry.find(" - Landscape (") != std::string::npos) choice.Turn = Orientation::Landscape;
  else if (entry.find(" - Portrait (") != std::string::npos) choice.Turn = Orientation::Portrait;
  const std::size_t open = entry.rfind('(');
  if (open == std::string::npos) return choice;
  const std::size_t close = entry.find(')', open);
  const std::string number = Trim(entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  // A negative number or other text becomes 0, which ReadCommandJob takes as no tray chosen.
  choice.Tray = IsInteger(number) ? std::max(0, static_cast<int>(ToIntDef(number, 0))) : 0;
  return choice;
}

// "Office [2]" becomes "Office" and gives 2. For "Office [7]" the result is -1 and the name stays
// untouched, brackets included.
int CutPrinterMarker(std::string& printer) {
  const std::string name = TrimRight(printer);
  if (name.size() < 3 || name[name.size() - 3] != '[' || name.back() != ']') return -1;
  const char digit = name[name.size() - 2];
  if (digit < '0' || digit > '4') return -1;
  printer = Trim(name.substr(0, name.size() - 3));
  return digit - '0';
}

print::PdfPrintJob ReadCommandJob(const ViewerSession& session, const std::vector<print::ListedDestination>& installed,
                                  const std::string& line, const std::string& pdf, std::string& queue) {
  print::PdfPrintJob job = print::ParsePrintToolArguments(SplitWindowsArguments(Trim(line)));
  // The job's own PDF, whatever path the line names.
  job.PdfFile = pdf;
  std::string printer = job.Printer;
  const int number = CutPrinterMarker(printer);
  if (number >= 0) {
    const TrayChoice tray = ReadTrayEntry(session.rt.settings.text(UserPrinterTray(number)));
    // The user's tray entry overrides the command line, but just where it states a direction or a
    // tray.
    if (tray.Turn != Orientation::AsQueue) job.Turn = tray.Turn;
    if (tray.Tray > 0) job.Tray = tray.Tray;
  }
  printer = Trim(printer);
  // Without a name the default queue is used; a name that matches nothing leaves `queue` empty,
  // which the caller must treat as an error.
  queue = printer.empty() ? print::DefaultQueue() : FindPrinterQueue(installed, printer);
  // The unmatched name is kept for the caller's error text.
  job.Printer = printer.empty() ? queue : printer;
  return job;
}

std::string PrintFileRaw(const std::vector<print::ListedDestination>& installed, const std::string& file,
                         const std::string& printer, const std::string& title) {
  const std::string queue = Trim(printer).empty() ? print::DefaultQueue() : FindPrinterQueue(installed, printer);
  if (queue.empty()) return "no printer \"" + printer + "\"";
  // Every byte goes to the printer, trailing 0xFE bytes of printer data too.
  const RawPrintOutcome outcome = RawPrintFile(queue, title, file);
  return outcome.Succeeded ? std::string() : outcome.Error;
}

std::string PrintRtfJob(const std::string& rtfFile, const std::string& queue, const std::string& jobText,
                        const TrayChoice& tray, Orientation turn) {
  std::string titleText = jobText;
  ReplaceAllIgnoreCase(titleText, ".rtf", ".pdf");
  // The job text is separated by tabs and the title is its first field; without a tab the whole
  // text is the title.
  std::string title = Trim(titleText.substr(0, titleText.find('\t')));
  const std::optional<std::string> rtf = ReadWholeFile(rtfFile);
  if (!rtf) return "cannot read " + rtfFile;
  const long width = RtfValue(*rtf, "\\paperw"), height = RtfValue(*rtf, "\\paperh");
  // Missing sizes are both 0 and so leave the direction to the queue. A direction passed in by the
  // caller wins over the paper's shape.
  Orientation rtfTurn = height < width ? Orientation::Landscape : Orientation::AsQueue;
  if (turn != Orientation::AsQueue) rtfTurn = turn;

  std::string source = rtfFile;
  std::string paperless;  // the label with the queue's paper, removed after
  // A label that names no paper is rendered from a copy carrying the queue's default paper. If the
  // queue reports none, the label goes to the renderer as it is.
  if (width == 0) {
    if (const std::optional<print::PaperSize> paper = print::QueueDefaultPaper(queue)) {
      paperless = rtfFile + ".paper.rtf";
      if (!WriteWholeFile(paperless, WithPaper(*rtf, *paper))) return "cannot write " + paperless;
      source = paperless;
    }
  }
  // Replaces the four characters of ".rtf"; the length test keeps the subtraction from wrapping on
  // a shorter name.
  const std::string pdf = rtfFile.substr(0, rtfFile.size() >= 4 ? rtfFile.size() - 4 : 0) + ".pdf";
  std::string error = RenderRtf(source, pdf);
  std::error_code ec;
  // Done before the error is looked at, so the copy goes after a failed rendering too.
  if (!paperless.empty()) fs::remove(paperless, ec);
  if (!error.empty()) return error;
  print::PdfPrintJob job;
  job.Printer = queue;
  job.Title = title;
  job.PdfFile = pdf;
  job.Tray = tray.Tray;
  job.Turn = rtfTurn;
  job.Color = true;
  const print::PrintOutcome outcome = print::PrintPdfOnQueue(job, queue);
  // Removed whether or not printing worked, since it can be rendered again from the rich text.
  fs::remove(pdf, ec);
  return outcome.Succeeded ? std::string() : Trim(outcome.Messages);
}

int ProcessPrintJobs(ViewerSession& session) {
  const std::string folder = JoinPath(session.Folder, names::PrintFolder);
  // Gathered in full before printing starts, because the loop below deletes and renames files in
  // this same folder.
  std::vector<fs::path> jobs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && EqualsIgnoreCase(entry.path().extension().string(), ".txt"))
      jobs.push_back(entry.path());
  // A directory is read in no fixed order; sorting makes the file names decide the print order.
  std::sort(jobs.begin(), jobs.end());
  std::optional<std::vector<print::ListedDestination>> installed;  // once per pump, when a job needs it
  std::map<std::string, std::vector<std::string>> traysOfQueue;     // each queue's driver read once per pump
  Settings& s = session.rt.settings;
  int printed = 0;
  for (const fs::path& path : jobs) {
    const std::string txt = path.string();
    const std::string base = txt.substr(0, txt.size() - 4);
    const std::optional<std::string> read = ReadWholeFile(txt);
    // Left in place, so a later call can try it again.
    if (!read) continue;
    const std::string text = TrimRight(*read);
    // Text ending in .pdf and a closing quote is a print command; other text is a list of fields
    // separated by tabs.
    const bool command = text.size() > 10 && ToLower(text.substr(text.size() - 5)) == ".pdf\"";
    const std::string companion = base + (command ? ".pdf" : ".rtf");
    if (!fs::is_regular_file(companion, ec)) continue;  // its companion is on its way
    if (!installed) installed = print::ListDestinations();

    std::string error, printer;
    if (command) {
      std::string queue;
      const print::PdfPrintJob job = ReadCommandJob(session, *installed, text, companion, queue);
      printer = job.Printer;
      if (queue.empty()) error = "no printer \"" + job.Printer + "\"";
      else {
        // Read just for jobs that ask for a tray, and once for each queue however many jobs use
        // it.
        if (job.Tray > 0 && !traysOfQueue.contains(queue)) traysOfQueue[queue] = print::QueueTrays(queue);
        const print::PrintOutcome outcome =
            print::PrintPdfOnQueue(job, queue, job.Tray > 0 ? traysOfQueue[queue] : std::vector<std::string>());
        if (!outcome.Succeeded) error = Trim(outcome.Messages);
      }
    } else {
      std::vector<std::string> fields;
      // "Label.rtf", "txt" and "2" with tabs between them give the title, the kind and the printer
      // number.
      for (std::string rest = text;;) {
        const std::size_t tab = rest.find('\t');
        fields.push_back(rest.substr(0, tab));
        if (tab == std::string::npos) break;
        rest.erase(0, tab + 1);
      }
      // Makes fields 1 and 2 exist in a shorter text; an empty number then leads to rich text on
      // printer 0.
      fields.resize(std::max<std::size_t>(fields.size(), 3));
      const std::string title = fields[0], numberText = Trim(fields[2]);
      std::string kind = fields[1];
      int number = 0;
      if (numberText.size() == 1 && numberText[0] >= '0' && numberText[0] <= '4') number = numberText[0] - '0';
      else kind = "rtf";  // an unknown printer: rich text on the label printer
      printer = s.text(UserPrinter(number));
      if (kind == "txt") {
        error = PrintFileRaw(*installed, companion, printer, title);
      } else {
        std::string queue = FindPrinterQueue(*installed, printer);
        // Rich text falls back to the default queue when the printer is unknown, whereas a command
        // or raw job fails.
        if (queue.empty()) queue = print::DefaultQueue();
        if (s.checked(S::PrintDialog_Checked))
          if (const std::optional<std::string> chosen = session.prompter.AskPrinter(queue)) {
            const std::string found = FindPrinterQueue(*installed, *chosen);
            // The answer may match a queue's name or its description; without a match it is used
            // as given. No answer keeps the queue found before.
            queue = found.empty() ? *chosen : found;
          }
        const TrayChoice tray = ReadTrayEntry(s.text(UserPrinterTray(number)));
        Orientation turn = tray.Turn;
        // Applies to the label printer and comes after the tray entry, so it overrides the
        // direction given there.
        if (number == 0 && s.checked(S::LandscapeLabel_Checked)) turn = Orientation::Landscape;
        printer = queue;
        error = queue.empty() ? "no printer" : PrintRtfJob(companion, queue, text, tray, turn);
      }
    }
    if (error.empty()) {
      // The companion goes first: should the .txt remain, the next call finds no companion and
      // does not print the job twice.
      fs::remove(companion, ec);
      fs::remove(txt, ec);
      ++printed;
    } else {
      SetAside(txt, companion);
      // Holds one message, so with several failures in a call the last one stays.
      session.Log.Status = "Fout " + error + " op Printer : " + printer;
    }
  }
  return printed;
}

// Gives -1, no selection, when there is no default queue or the list does not contain it.
int DefaultPrinterIndex(const std::vector<std::string>& printers) {
  const std::string queue = print::DefaultQueue();
  if (queue.empty()) return -1;
  for (std::size_t i = 0; i < printers.size(); ++i)
    if (EqualsIgnoreCase(printers[i], queue)) return static_cast<int>(i);
  return -1;
}

}  // namespace zorv
