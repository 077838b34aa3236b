#include "core/tools/pdf_tools.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/process/tuning_switch.h"
#include "common/process/worker_threads.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_steps.h"
#include "core/tools/tool_mapping.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "platform/pdf/plain/plain_pdf.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMostBytesAhead = 64ull << 20;
// Up to this size a plain document is counted on the job's thread.
constexpr std::uintmax_t kPlainCountAtOnce = 512ull << 10;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string TempFile(const JobState& job, std::string_view name) { return JoinPath(job.folders.PortTempFolder, name); }

void Remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

std::string WithoutPdf(const std::string& path) { return path.substr(0, path.size() - 4); }

bool EndsInPdf(std::string_view path) { return ToLower(RightChars(path, 4)) == ".pdf"; }

// "-q <pdfx> -dSAFER ... -c .setpdfwrite -f "<pdf>"": the PDF rewritten as
// version 1.4 into <prefix>convert.pdf (the runner leaves out the operator
// Ghostscript 10 lacks).
std::string Version14Line(const Process& rt, const JobState& job, const std::string& pdf, const std::string& output) {
  const JobIdentity& identity = job.identity;
  return "-q " + PdfxOption(rt.settings) + " -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/" +
         job.PdfQualityText + " -sDEVICE#pdfwrite " + ToLower(identity.PaperOption) + " " +
         " -sORIENTATION=" + ToLower(identity.JobOrientation) + " " + PDFEmbedX(rt.settings) + "-sOutputFile#" +
         Quoted(output) + " " + "-sAutoRotatePages#All " + "-dCompatibilityLevel#1.4 " + "-dHaveTransparency=true " +
         "-c .setpdfwrite -f " + Quoted(pdf);
}

std::string VisibleText(const std::string& xml, const std::string& filter) {
  std::istringstream in(xml);
  std::string line, result;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!StartsWith(line, "REC(") || line.find(filter) != std::string::npos) continue;
    std::size_t rgb = line.find("RGB(");
    std::size_t close = rgb == std::string::npos ? std::string::npos : line.find("):", rgb);
    if (close == std::string::npos) continue;
    std::string colour = line.substr(rgb + 4, close - rgb - 4);
    long long parts[3] = {0, 0, 0};
    for (long long& part : parts) part = ToIntDef(SplitFirst(colour, ","), 0);
    bool nearWhite = parts[0] > 249 && parts[1] > 249 && parts[2] > 249;
    if (nearWhite && !(parts[0] == 251 && parts[1] == 252 && parts[2] == 250)) continue;
    std::string text = StoredTextToUtf8(line.substr(close + 2));
    if (Trim(text).empty()) continue;
    result += (result.empty() ? "" : " ") + text;
  }
  return result;
}

// The count from the dump file a data dump left (1 without one), which goes.
int CountFromDumpFile(const Process& rt, JobState& job, const std::string& dump) {
  job.DocumentPageCount = 1;
  int count = 1;
  if (Exists(dump)) {
    std::string text;
    bool read = ReadWhole(dump, text);
    for (int wait : {250, 500}) {
      if (read) break;
      SleepMs(wait);
      read = ReadWhole(dump, text);
    }
    if (!read) {
      WriteLog(rt, "error in getnoofpages", LogDebug4);
      throw std::runtime_error("Cannot read " + dump);
    }
    count = PageCountFromDump(text);
  }
  Remove(dump);
  return count;
}

}  // namespace

std::string TextExtractorEncoding(const Settings& s) {
  const std::string encoding = XmlTextEncoding(s);
  if (encoding.size() >= 8 && encoding.substr(4, 4) == "8859") return encoding;
  return "UTF-8";
}

int PageCountFromDump(std::string_view dump) {
  std::istringstream in{std::string(dump)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StartsWith(line, "NumberOfPages:"))
      return static_cast<int>(ToIntDef(line.size() > 14 ? line.substr(14) : std::string(), 999999));
  }
  return 1;
}

namespace {

// Up to this size a document's bytes are held to count it, and a count is
// remembered.
constexpr std::uintmax_t kMostBytesCounted = 16ull << 20;

// The last plain document counted, known by its bytes alone: a job counts
// its PDF ahead of the analysis, again for its default output and once more
// in the copy that output assembles from, a document of 500 pages 2 to 5 ms
// each time; reading and hashing it again takes a tenth of that. (A name
// and stamp would not do: a document rewritten in place within the clock's
// tick keeps both, size and all.)
struct CountedDocument {
  std::size_t size = 0;
  std::size_t hash = 0;
  int pages = 0;
};

std::mutex countedLock;
std::optional<CountedDocument> counted;

std::size_t HashOfBytes(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

void RememberCount(std::size_t size, std::size_t hash, int pages) {
  const std::lock_guard<std::mutex> hold(countedLock);
  counted = CountedDocument{size, hash, pages};
}

std::optional<int> RememberedCount(std::size_t size, std::size_t hash) {
  const std::lock_guard<std::mutex> hold(countedLock);
  if (!counted || counted->size != size || counted->hash != hash) return std::nullopt;
  return counted->pages;
}

}  // namespace

std::optional<int> PlainDumpPageCount(const pdf::PdftkRequest& request) {
  if (request.Operation != pdf::PdftkOperation::DumpData || request.Inputs.size() != 1) return std::nullopt;
  const std::string& path = request.Inputs[0].Path;
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) <= kMostBytesCounted) {
    if (std::optional<std::string> bytes = ReadWholeFile(path)) {
      const std::size_t size = bytes->size(), hash = HashOfBytes(*bytes);
      if (const std::optional<int> known = RememberedCount(size, hash)) return known;
      const std::optional<int> pages = pdf::plain::PlainPageCountOfBytes(std::move(*bytes));
      if (pages) RememberCount(size, hash, *pages);
      return pages;
    }
  }
  return pdf::plain::PlainPageCount(path);
}

int PdfPageCount(const Process& rt, JobState& job, const std::string& pdf) {
  const std::string dump = TempFile(job, "temp.txt");
  Remove(dump);
  RunPdfStep(rt, job, DumpDataRequest(pdf, dump));
  return CountFromDumpFile(rt, job, dump);
}

PdfPageCountAhead::PdfPageCountAhead(const Process& rt, JobState& job, const std::string& pdf)
    : dump_(TempFile(job, "temp.txt")) {
  // As the step would run: a traced or staged run is made where it stands.
  std::optional<pdf::PdftkRequest> request;
  std::optional<std::string> bytes;
  // With the tuning switch off the count waits for its turn on the job's thread.
  if (TuningOn()) {
    request = PreparedPdfStep(rt, DumpDataRequest(pdf, dump_));
    std::error_code ec;
    const bool one = request && request->Operation == pdf::PdftkOperation::DumpData && request->Inputs.size() == 1;
    const std::uintmax_t size = one ? fs::file_size(request->Inputs[0].Path, ec) : 0;
    // A small plain document is counted at once, in less time than handing it on takes.
    if (one && !ec && size <= kPlainCountAtOnce) plain_ = PlainDumpPageCount(*request);
    if (plain_) return;
    // The bytes wait in memory beside the job's other work: a large document is counted at once.
    if (one && !ec && size <= kMostBytesAhead) bytes = ReadWholeFile(request->Inputs[0].Path);
  }
  if (!bytes) {
    count_ = PdfPageCount(rt, job, pdf);
    return;
  }
  Remove(dump_);
  // A plain document's count needs no library and writes no dump; one of
  // up to 16 MiB is remembered for the count that follows.
  auto run = std::make_shared<std::packaged_task<std::optional<int>()>>(
      [request = std::move(*request), bytes = std::move(*bytes)]() -> std::optional<int> {
        if (std::optional<int> plain = pdf::plain::PlainPageCountOfBytes(bytes)) {
          if (bytes.size() <= kMostBytesCounted)
            RememberCount(bytes.size(), HashOfBytes(bytes), *plain);
          return plain;
        }
        pdf::RunPdftkRequest(request, &bytes);
        return std::nullopt;
      });
  run_ = run->get_future();
  // On a worker when they run: a thread of its own took a heap of its own,
  // megabytes of fresh pages for a large document.
  if (!RunOnWorker([run] { (*run)(); })) thread_ = std::jthread([run] { (*run)(); });
}

PdfPageCountAhead::~PdfPageCountAhead() {
  // A count left unfinished still ends before the job goes on: it writes the dump file.
  if (run_.valid()) run_.wait();
}

int PdfPageCountAhead::Finish(const Process& rt, JobState& job) {
  if (count_) return *count_;
  // An untraced run that started leaves no log row, whatever its outcome.
  if (run_.valid()) plain_ = run_.get();
  if (plain_) {
    job.DocumentPageCount = 1;  // as reading a dump file leaves it
    count_ = plain_;
    return *count_;
  }
  count_ = CountFromDumpFile(rt, job, dump_);
  return *count_;
}

void RedistillPdf(const Process& rt, JobState& job, const std::string& pdf) {
  WriteLog(rt, "Compress in " + pdf, LogDebug5);
  const std::string output = TempFile(job, rt.brand.FilePrefix + "convert.pdf");
  RunTool(rt, job, tools::Ghostscript,
          PdfxOption(rt.settings) + " -dSAFER " + "-dCompatibilityLevel#1.6 -dEmbedAllFonts=true -dNOPAUSE -dBATCH " +
              "-sDEVICE#pdfwrite " + "-sOutputFile#" + Quoted(output) + " " + Quoted(pdf));
  if (Exists(output)) {
    std::error_code ec;
    if (fs::copy_file(output, pdf, fs::copy_options::overwrite_existing, ec) && !ec) Remove(output);
  }
  WriteLog(rt, "Compress out " + pdf, LogDebug5);
}

std::string ExtractPdfText(const Process& rt, JobState& job, const std::string& pdf, int mode) {
  if (!EndsInPdf(pdf)) return {};
  if (mode != 99) {
    const std::string textFile = WithoutPdf(pdf) + ".txt";
    Remove(textFile);
    const char* options = mode == 0 ? "-raw " : mode == 2 ? "-raw -nopgbrk " : "-layout ";
    RunTool(rt, job, tools::PdfToText, options + Quoted(pdf));
    std::string text;
    if (!Exists(textFile) || !ReadWhole(textFile, text)) return {};
    Remove(textFile);
    if (mode == 0 || mode == 2) return text;
    ReplaceAllExact(text, "\r\n", "<br>");
    ReplaceAllExact(text, "\f", "");
    return "<html><body><font face=\"Courier\">" + text + "</font></body></html>";
  }

  const std::string filter = ":RGB(" + std::to_string(rt.settings.value(S::commandred_Value)) + "," +
                             std::to_string(rt.settings.value(S::CommandGreen_Value)) + "," +
                             std::to_string(rt.settings.value(S::CommandBlue_Value)) + "):";
  const std::string base = WithoutPdf(pdf);
  const std::string xml = base + ".xml";
  const std::string extractor =
      "-xml -enc " + TextExtractorEncoding(rt.settings) + " -c " + Quoted(pdf) + " " + Quoted(base);
  RunTool(rt, job, tools::TextExtractor, extractor);
  if (!Exists(xml)) {
    WriteLog(rt, "convert doctype to version 1.4 #1", LogDebug5);
    const std::string converted = TempFile(job, rt.brand.FilePrefix + "convert.pdf");
    RunTool(rt, job, tools::Ghostscript, Version14Line(rt, job, pdf, converted));
    if (Exists(converted)) {
      WriteLog(rt, "convert doctype to version 1.4 #1", LogDebug5);
      std::error_code ec;
      fs::copy_file(converted, pdf, fs::copy_options::overwrite_existing, ec);
      Remove(converted);
      RunTool(rt, job, tools::TextExtractor, extractor);
    }
  }
  std::string text;
  if (!Exists(xml) || !ReadWhole(xml, text)) return {};
  Remove(xml);
  return VisibleText(text, filter);
}

std::string EnsurePdfExtension(std::string_view name) {
  if (Trim(name).empty()) return std::string(name);
  const std::string tail = ToLower(RightChars(name, 4));
  if (tail == ".pdf" || tail == ".tif") return std::string(name);
  return std::string(name) + ".pdf";
}

std::string RightChars(std::string_view text, std::size_t count) {
  const std::size_t total = CharCount(text);
  if (total <= count) return std::string(text);
  std::size_t skip = total - count, pos = 0;
  while (skip-- > 0) {
    std::size_t length = 1;
    DecodeUtf8At(text, pos, length);
    pos += length;
  }
  return std::string(text.substr(pos));
}

}  // namespace zorv
