/*
 * Turns a print request into the command line of a Ghostscript printing tool and decides who gets
 * it. The request comes either as text, which is cut into its parts, or as a PrintJob, whose
 * fields are put together into the same kind of line; both ways end in HandOver. That tries the
 * client viewer for a user printer, then the installed service, and each step that cannot take the
 * job lets it fall through to the next. An empty result means the job was handed over with its PDF
 * copied; otherwise the caller gets the line back.
 */
#include "core/tools/print_request.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// False when `from` has no local path or the copy fails, which makes HandOver try the next way to
// print. An existing target is overwritten.
bool CopyOver(const Process& rt, const std::string& from, const std::string& to) {
  const std::string local = LocalPath(rt, from);
  std::error_code ec;
  return !local.empty() && fs::copy_file(local, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// The quoted text that starts at the first double quote at or after `from`;
// `end` receives the position after its closing quote.
std::string QuotedFrom(const std::string& text, std::size_t from, std::size_t& end) {
  // Without an opening quote `end` goes to the end of the text, so a search continued from there
  // finds nothing either. Without a closing quote the rest of the text counts as quoted.
  std::size_t open = text.find('"', from);
  if (open == std::string::npos) {
    end = text.size();
    return {};
  }
  std::size_t close = text.find('"', open + 1);
  if (close == std::string::npos) close = text.size();
  end = std::min(close + 1, text.size());
  return text.substr(open + 1, close - open - 1);
}

// "[L0C1]" and the other marks of letterhead and copies, longest first.
const std::vector<std::string>& RoutingMarkers() {
  static const std::vector<std::string> markers = [] {
    std::vector<std::string> m;
    for (const char* l : {"L0", "L1"})
      for (const char* c : {"C0", "C1", "C2", "C3"}) {
        // Both orders occur, "[L0C1]" and "[C1L0]": 16 pairs, and the 6 single marks below.
        m.push_back("[" + std::string(l) + c + "]");
        m.push_back("[" + std::string(c) + l + "]");
      }
    for (const char* single : {"C0", "C1", "C2", "C3", "L0", "L1"}) m.push_back("[" + std::string(single) + "]");
    return m;
  }();
  return markers;
}

// Only the first anchor counts. Without one, or with nothing to insert, the text stays as it is.
void InsertBefore(std::string& text, std::string_view anchor, std::string_view insertion) {
  std::size_t at = text.find(anchor);
  if (at != std::string::npos && !insertion.empty()) text.insert(at, insertion);
}

bool WriteLine(const std::string& path, const std::string& line) {
  // Binary mode keeps the "\r\n" as written; text mode on Windows would make it "\r\r\n". The
  // flush below lets a failed write show in the result.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << line << "\r\n";
  return static_cast<bool>(out.flush());
}

// The request's parts once the markers are out.
struct PrintParts {
  std::string Printer, Title, Copies, Pdf, TrayOption;
};

// A value for a quoted field of the line: no double quote, and no backslash
// at its end, which would escape the closing quote.
std::string FieldValue(std::string_view value) {
  std::string text(value);
  // So `Plan "B"\` becomes `Plan 'B'`.
  ReplaceAllExact(text, "\"", "'");
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

std::string WithoutRoutingMarkers(std::string text) {
  for (const std::string& marker : RoutingMarkers()) {
    // The form with the space goes first, or "Front [C0]" would keep a blank at its end. "Front
    // [C0][C2]" becomes "Front[C2]", then "Front".
    ReplaceAllExact(text, " " + marker, "");
    ReplaceAllExact(text, marker, "");
  }
  return text;
}

// A request whose parts are known: logged, then handed to the client viewer
// or the service, or printed here; `p` is the printing tool's line so far.
std::optional<std::string> HandOver(const Process& rt, PrintParts parts, std::string p, bool landscapeJob,
                                    const std::string& printPrefix, const PrintHandOver& handOver) {
  std::string& printer = parts.Printer;
  const std::string& title = parts.Title;
  const std::string& copies = parts.Copies;
  const std::string& pdf = parts.Pdf;
  const std::string& trayOption = parts.TrayOption;
  WriteLog(rt, " - Printer : \"" + printer + "\"", LogDebug2);
  WriteLog(rt, " - Subject : \"" + title + "\"", LogDebug2);
  WriteLog(rt, " - Copies : " + copies, LogDebug2);
  if (!trayOption.empty()) WriteLog(rt, " - Tray : " + trayOption, LogDebug2);

  // 6. Markers of the user printers in the printer's name.
  if (printer.find("[ux]") != std::string::npos)
    for (const char* marker : {"[ux]", " [up][1]", " [up][2]", " [up][3]", " [up][4]", " [up]"})
      ReplaceAllExact(printer, marker, "");

  // 7. A user printer: the client viewer prints it.
  if (printer.find(" [up]") != std::string::npos) {
    // Only " [up]" goes, the number stays on the name: "Office [up][2]" becomes "Office[2]".
    ReplaceAllExact(printer, " [up]", "");
    std::string name = handOver.NextUserPrintJobName ? handOver.NextUserPrintJobName() : std::string();
    WriteLog(rt, " - To : " + name + ".pdf", LogDebug2);
    // Without a job name or a copy nothing has been changed in `p`, and the job goes on to the
    // service or is printed here.
    if (!name.empty() && CopyOver(rt, pdf, name + ".pdf")) {
      ReplaceAllExact(p, pdf, name + ".pdf");
      // A line of its own for the viewer, with relative paths. Its orientation is the job's; one
      // named in the tray text changes only `p`.
      std::string job = printPrefix + "-ghostscript \"../common/gswin32x.exe\" -color " +
                        (landscapeJob ? "-landscape " : "") + "-printer \"" + printer + "\"" + trayOption +
                        " -title \"" + title + "\" -copies " + copies + " \"Print/" +
                        fs::path(name).filename().string() + ".pdf\"";
      ReplaceAllExact(job, "-printer \"\" ", "");
      // The PDF is in place before its line is passed on. The .txt file beside it is written only
      // when CopyToDestination is not set or declines.
      if (!(handOver.CopyToDestination && handOver.CopyToDestination(job))) WriteLine(name + ".txt", job);
      return std::nullopt;
    }
  }

  // 8. Service mode: the installed service prints it.
  if (rt.ServiceInstalled) {
    std::string name = handOver.NextPortPrintJobName ? handOver.NextPortPrintJobName() : std::string();
    if (!name.empty() && CopyOver(rt, pdf, name + ".pdf")) {
      ReplaceAllExact(p, pdf, name + ".pdf");
      ReplaceAllExact(p, "-printer \"\" ", "");
      InsertBefore(p, " -title \"", trayOption);
      // Steps 6 and 7 took the markers out of the separate printer name only; `p` still carries
      // them.
      for (const char* marker : {"[ux]", " [up][1]", " [up][2]", " [up][3]", " [up][4]"}) ReplaceAllExact(p, marker, "");
      if (!(handOver.CopyToDestination && handOver.CopyToDestination(p))) WriteLine(name + ".txt", p);
      return std::nullopt;
    }
    // Not the end of the job: after this row it is printed here.
    WriteLog(rt, "cannot copy \"" + pdf + "\" to \"" + name + ".pdf\"", LogNormal);
  }

  // 9. Printed here.
  InsertBefore(p, " -title \"", trayOption);
  return p;
}

}  // namespace

PrintHandOver DefaultPrintHandOver(const Process& rt, JobState& job) {
  // The functions hold references to `rt` and `job`, so both must outlive the returned object.
  PrintHandOver h;
  h.NextUserPrintJobName = [&rt, &job] { return rt.services.NextUserPrintJobName(rt, job); };
  h.NextPortPrintJobName = [&rt, &job] { return rt.services.NextPortPrintJobName(rt, job); };
  h.CopyToDestination = [&rt](std::string_view p) { return rt.services.CopyToDestination(rt, p); };
  return h;
}

std::string TrayOption(std::string_view trayText) {
  // The last bracket counts, as the tray's name may hold one itself: "Bin (A4) - Landscape
  // (260,1)" gives " -tray 260".
  std::size_t open = trayText.rfind('(');
  if (open == std::string::npos) return {};
  std::size_t close = trayText.find(')', open);
  std::string inside(trayText.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  std::string field = SplitFirst(inside, ",");
  long long number = ToIntDef(field, 0);
  // 0 also stands for a field that is not a number; both leave the option out.
  return number == 0 ? std::string() : " -tray " + std::to_string(number);
}

std::optional<std::string> PreparePrintRequest(const Process& rt, const JobState& job, std::string p,
                                               const PrintHandOver& handOver) {
  const bool landscapeJob = !job.LandscapeSetPageDevice.empty();
  const std::string printPrefix = GhostscriptFitOption(rt.settings);

  // 1. Orientation from a bin entry of the tray text, else the job's.
  bool landscape = landscapeJob;
  // Looked up before step 3 cuts the tray text out of the line.
  if (p.find("- Landscape (") != std::string::npos) landscape = true;
  else if (p.find("- Portrait (") != std::string::npos) landscape = false;
  // The first two characters of the request give way to the tool's start; a text of two or fewer
  // adds nothing.
  p = printPrefix + "-ghostscript \"" + JoinPath(GetWindowsFolder(), "gswin32x.exe") + "\"" +
      (landscape ? " -color -landscape -printer " : " -color -printer ") + (p.size() > 2 ? p.substr(2) : std::string());

  // 2. Markers of other passes.
  ReplaceAllIgnoreCase(p, "~A~", "");
  ReplaceAllIgnoreCase(p, "~G~", "");

  // 3. Tray.
  std::string trayOption;
  std::size_t tray = p.find("~T");
  if (tray != std::string::npos) {
    // The tray text ends at the next "~", which goes with it; without one everything from "~T" on
    // is taken.
    std::size_t close = p.find('~', tray + 2);
    std::string trayText = p.substr(tray + 2, close == std::string::npos ? std::string::npos : close - tray - 2);
    p.erase(tray, close == std::string::npos ? std::string::npos : close - tray + 1);
    trayOption = TrayOption(trayText);
  }

  // 4. Letterhead and copy markers, and the routing codes a checked list
  // item carries ("Front [C0][C2]"): none of them is part of the name.
  for (const std::string& marker : RoutingMarkers()) {
    // Done on the whole line, title and PDF path included, and before step 5 so that the parts
    // read from it match it.
    ReplaceAllExact(p, " " + marker, "");
    ReplaceAllExact(p, marker, "");
  }

  // 5. The request's parts.
  std::size_t end = 0;
  std::size_t printerAt = p.find("-printer ");
  PrintParts parts;
  parts.Printer = QuotedFrom(p, printerAt == std::string::npos ? p.size() : printerAt, end);
  // The next quoted text after the printer's closing quote is taken as the title, whatever option
  // stands before it.
  parts.Title = QuotedFrom(p, end, end);
  std::size_t copiesAt = p.find("-copies ");
  if (copiesAt != std::string::npos) {
    // The number is what stands between "-copies " (8 characters) and the next quote, the PDF the
    // quoted text there: `-copies 2 "a.pdf"` gives "2" and "a.pdf".
    std::size_t quote = p.find('"', copiesAt + 8);
    parts.Copies = Trim(p.substr(copiesAt + 8, quote == std::string::npos ? std::string::npos : quote - copiesAt - 8));
    parts.Pdf = Trim(QuotedFrom(p, copiesAt + 8, end));
  }
  parts.TrayOption = trayOption;
  return HandOver(rt, std::move(parts), std::move(p), landscapeJob, printPrefix, handOver);
}

std::optional<std::string> PreparePrintJob(const Process& rt, const JobState& job, const PrintJob& print,
                                           const PrintHandOver& handOver) {
  const bool landscapeJob = !job.LandscapeSetPageDevice.empty();
  const std::string printPrefix = GhostscriptFitOption(rt.settings);
  bool landscape = landscapeJob;
  if (print.Tray.find("- Landscape (") != std::string::npos) landscape = true;
  else if (print.Tray.find("- Portrait (") != std::string::npos) landscape = false;
  PrintParts parts;
  // Cleaned before the user printer's number is added below, so that quotes or marks in the name
  // cannot break up the line.
  parts.Printer = WithoutRoutingMarkers(FieldValue(print.Printer));
  if (print.UserPrinter >= 1 && print.UserPrinter <= 4)
    parts.Printer += " [up][" + std::to_string(print.UserPrinter) + "]";
  parts.Title = FieldValue(print.Title);
  // Zero or a negative number prints one copy.
  parts.Copies = std::to_string(print.Copies < 1 ? 1 : print.Copies);
  // Taken unchanged: HandOver copies from this path and looks for the same text in the line to
  // replace it.
  parts.Pdf = print.Pdf;
  parts.TrayOption = print.Tray.empty() ? std::string() : TrayOption(print.Tray);
  // The line as a request text would have become by now.
  std::string p = printPrefix + "-ghostscript \"" + JoinPath(GetWindowsFolder(), "gswin32x.exe") + "\"" +
                  (landscape ? " -color -landscape -printer " : " -color -printer ") + " \"" + parts.Printer + "\"" +
                  print.Options + " -title \"" + parts.Title + "\" -copies " + parts.Copies + " \"" + parts.Pdf + "\"";
  return HandOver(rt, std::move(parts), std::move(p), landscapeJob, printPrefix, handOver);
}

}  // namespace zorv
