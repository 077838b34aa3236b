#include "jobengine/analysis/page_text_records.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "common/process/tuning_switch.h"
#include "common/process/worker_threads.h"
#include "common/files/file_stamp.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_tools.h"
#include "core/tools/tool_mapping.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "jobengine/analysis/barcode_reading.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/form_templates.h"
#include "platform/pdftext/text_module.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteChunk = 64 * 1024;

constexpr std::size_t kKeyLength = 26;
constexpr std::string_view kPageKeyTail = "000000000000000000000";

int StrictNumber(std::string_view text) {
  // No whole number reads as the fall-back, which no number of 18 digits can be.
  constexpr long long kNoNumber = std::numeric_limits<long long>::min();
  const long long n = ToIntDef(text, kNoNumber);
  if (n < INT32_MIN || n > INT32_MAX) throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<int>(n);
}

// As SplitFirst on a view: the part before the first `separator`, `text`
// keeping the part after it; without one the whole text, `text` left empty.
std::string_view CutFirst(std::string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  const std::string_view head = text.substr(0, at);
  text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  return head;
}

// The numbers of "(a,b,...)" that follows `open` in `text`; parts that are
// missing or no number read as 0.
void LenientNumbers(std::string_view text, std::string_view open, long* out, int count) {
  std::fill(out, out + count, 0L);
  const std::size_t at = text.find(open);
  if (at == std::string_view::npos) return;
  std::string_view rest = text.substr(at + open.size());
  const std::size_t close = rest.find(')');
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  for (int i = 0; i < count && !rest.empty(); ++i) {
    const std::size_t comma = rest.find(',');
    out[i] = static_cast<long>(ToIntDef(rest.substr(0, comma), 0));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
}

// Each part of the key is written in its own width; a value outside that
// width is held at its edge, so that a key is always 26 digits and never
// eats into the record behind it.
void WriteKeyPart(char* at, long value, int digits) {
  long limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  value = std::clamp(value, 0L, limit - 1);
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

std::string KeyPart(long value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  WriteKeyPart(text.data(), value, digits);
  return text;
}

// The 26 digits of SortKey, written at `at`.
void WriteSortKey(char* at, long page, long bottom, long red, long green, long blue, long left, long top) {
  WriteKeyPart(at, page, 5);
  WriteKeyPart(at + 5, bottom, 4);
  WriteKeyPart(at + 9, red, 3);
  WriteKeyPart(at + 12, green, 3);
  WriteKeyPart(at + 15, blue, 3);
  WriteKeyPart(at + 18, left, 4);
  WriteKeyPart(at + 22, top, 4);
}

struct KeyedLine {
  std::string line;  // key followed by the record; ordered without regard to case
};

// Keyed lines order without regard to case.
bool FoldedBefore(const KeyedLine& a, const KeyedLine& b) { return CompareIgnoreCase(a.line, b.line) < 0; }

// A page's runs mostly come top to bottom, in the order their keys give:
// such a list is left as it is, which a merge sort would only confirm.
void SortKeyed(std::vector<KeyedLine>& lines) {
  if (std::is_sorted(lines.begin(), lines.end(), FoldedBefore)) return;
  std::stable_sort(lines.begin(), lines.end(), FoldedBefore);
}

class PageSorter {
 public:
  explicit PageSorter(const SortOptions& options)
      : options_(options), seen_(0, SeenHash{&page_lines_}, SeenEqual{&page_lines_}) {}

  void Add(std::string_view lineIn) {
    if (StartsWith(lineIn, "PAGE:")) {
      page_ = static_cast<long>(ToIntDef(lineIn.substr(5), 0));
      FlushPage();
      output_.push_back({KeyPart(page_, 5) + std::string(kPageKeyTail) + std::string(lineIn)});
      return;
    }
    long region[4], rgb[3];
    LenientNumbers(lineIn, "REC(", region, 4);
    LenientNumbers(lineIn, "RGB(", rgb, 3);
    long r = 0, g = 0, b = 0;
    std::string nearWhite;
    if (options_.ColourInKey) {
      r = rgb[0];
      g = rgb[1];
      b = rgb[2];
      if (r > 234 && g > 234 && b > 234 && !(r == 255 && g == 255 && b == 255)) {
        // Near-white text is read as near black by every later step.
        nearWhite = std::string(lineIn);
        ReplaceAllIgnoreCase(nearWhite,
                             "RGB(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")",
                             "RGB(" + std::to_string(255 - r) + "," + std::to_string(255 - g) + "," +
                                 std::to_string(255 - b) + ")");
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
      }
    }
    const std::string_view line = nearWhite.empty() ? lineIn : std::string_view(nearWhite);
    std::string keyed(kKeyLength + line.size(), '0');
    WriteSortKey(keyed.data(), page_, region[3], r, g, b, region[0], region[1]);
    keyed.replace(kKeyLength, line.size(), line);
    AddKeyed(std::move(keyed));
  }

  // Keyed barcode records join the list of the last page.
  void AddBarcodeRecords(std::string text) {
    std::string pageText;
    for (const KeyedLine& l : page_lines_) pageText += l.line + "\r\n";
    while (CharCount(text) > 2) {
      std::string line = SplitFirst(text, "\r\n");
      if (pageText.find(line) != std::string::npos) continue;
      pageText += line + "\r\n";
      page_lines_.push_back({line});
    }
  }

  // The keyed lines in reading order.
  std::vector<KeyedLine> Finish() {
    FlushPage();
    MergeLines();
    SortKeyed(output_);
    return std::move(output_);
  }

 private:
  // The page's runs are told apart by their keyed line without regard to
  // case; the set holds indexes into the page's list, so that no line is
  // copied for it.
  struct SeenHash {
    const std::vector<KeyedLine>* lines;
    std::size_t operator()(std::size_t i) const { return HashIgnoreCase((*lines)[i].line); }
  };
  struct SeenEqual {
    const std::vector<KeyedLine>* lines;
    bool operator()(std::size_t a, std::size_t b) const {
      return CompareIgnoreCase((*lines)[a].line, (*lines)[b].line) == 0;
    }
  };

  void AddKeyed(std::string keyed) {
    page_lines_.push_back({std::move(keyed)});
    // The same run twice at the same place is taken once.
    if (!seen_.insert(page_lines_.size() - 1).second) page_lines_.pop_back();
  }

  void FlushPage() {
    if (page_lines_.empty()) return;
    seen_.clear();
    SortKeyed(page_lines_);
    for (KeyedLine& l : page_lines_) output_.push_back(std::move(l));
    page_lines_.clear();
  }

  // Runs that overlap the first run of a visual line take its bottom and top,
  // so that they order by their left edge.
  void MergeLines() {
    bool haveReference = false;
    long refBottom = 0, refTop = 0;
    for (KeyedLine& l : output_) {
      if (l.line.size() < kKeyLength) continue;
      const long bottom = static_cast<long>(ToIntDef(std::string_view(l.line).substr(5, 4), 0));
      const long top = static_cast<long>(ToIntDef(std::string_view(l.line).substr(22, 4), 0));
      if (haveReference && top < refBottom && bottom > refTop) {
        if (bottom != refBottom || top != refTop) {
          WriteKeyPart(l.line.data() + 5, refBottom, 4);
          WriteKeyPart(l.line.data() + 22, refTop, 4);
        }
        continue;
      }
      haveReference = true;
      refBottom = bottom;
      refTop = top;
    }
  }

  const SortOptions& options_;
  long page_ = 1;
  std::vector<KeyedLine> page_lines_;
  std::unordered_set<std::size_t, SeenHash, SeenEqual> seen_;
  std::vector<KeyedLine> output_;
};

// A record line without its key.
std::string Unkeyed(KeyedLine& l) {
  if (l.line.size() > kKeyLength) l.line.erase(0, kKeyLength);
  else l.line.clear();
  return std::move(l.line);
}

// Where the parts of a sort begin, as positions from 0 to `size` (lines of a
// list, bytes of a text): the first at 0, each further one at a page line, so
// that each holds about as much; `size` ends the list.
std::vector<std::size_t> PartStarts(std::size_t size, const std::vector<std::size_t>& pageLines, int parts) {
  std::vector<std::size_t> starts{0};
  auto page = pageLines.begin();
  for (int k = 1; k < parts; ++k) {
    const std::size_t target = size * static_cast<std::size_t>(k) / static_cast<std::size_t>(parts);
    page = std::lower_bound(page, pageLines.end(), std::max(target, starts.back() + 1));
    if (page == pageLines.end()) break;
    starts.push_back(*page);
  }
  starts.push_back(size);
  return starts;
}

// Calls use(line) for each line of `text` as RecordLinesOf cuts it.
template <typename Use>
void ForEachRecordLine(std::string_view text, Use use) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > pos && text[end - 1] == '\r') --end;
    use(text.substr(pos, end - pos));
    pos = next;
  }
}

// The sorted parts as one list in the order one sort of all lines gives:
// where a part's first line does not follow the part before it (pages out of
// order), the two merge, the earlier part first among equal lines.
std::vector<std::string> JoinSortedParts(std::vector<std::vector<KeyedLine>>& sorted, int threads) {
  bool inOrder = true;
  const std::vector<KeyedLine>* last = nullptr;
  for (const std::vector<KeyedLine>& part : sorted) {
    if (part.empty()) continue;
    if (last && FoldedBefore(part.front(), last->back())) inOrder = false;
    last = &part;
  }
  std::vector<std::size_t> offsets{0};
  for (const std::vector<KeyedLine>& part : sorted) offsets.push_back(offsets.back() + part.size());
  std::vector<std::string> out(offsets.back());
  if (inOrder) {
    ForEachPart(static_cast<int>(sorted.size()), threads, [&](int k) {
      std::vector<KeyedLine>& part = sorted[static_cast<std::size_t>(k)];
      std::size_t at = offsets[static_cast<std::size_t>(k)];
      for (KeyedLine& l : part) out[at++] = Unkeyed(l);
      std::vector<KeyedLine>().swap(part);  // freed side by side too
    });
    return out;
  }
  std::vector<KeyedLine> all;
  all.reserve(out.size());
  for (std::vector<KeyedLine>& part : sorted) {
    const auto middle = static_cast<std::ptrdiff_t>(all.size());
    std::move(part.begin(), part.end(), std::back_inserter(all));
    std::inplace_merge(all.begin(), all.begin() + middle, all.end(), FoldedBefore);
  }
  for (std::size_t i = 0; i < all.size(); ++i) out[i] = Unkeyed(all[i]);
  return out;
}

// A stretch of records text: from a page line, or the start of a piece, to
// the next page line or the end of the piece.
struct TextSpan {
  std::string_view text;
  std::size_t piece = 0;
};

// The spans of one piece (of whole lines), none of them empty.
void AddSpans(std::string_view text, std::size_t piece, std::vector<TextSpan>& spans) {
  std::size_t from = 0;
  for (std::size_t at = text.find("\nPAGE:"); at != std::string_view::npos; at = text.find("\nPAGE:", at + 1)) {
    spans.push_back({text.substr(from, at + 1 - from), piece});
    from = at + 1;
  }
  if (from < text.size()) spans.push_back({text.substr(from), piece});
}

int SortThreads(const SortOptions& options, std::size_t pageLines) {
  return options.Threads > 0 ? options.Threads : PageWorkerThreads(static_cast<int>(pageLines));
}

// Pages sort on their own: each part, from a page line on, sorts on a thread
// of its own (feed(part, sorter) adds its lines), and the parts join in page
// order. Barcode records join the last page.
std::vector<std::string> SortParts(int parts, int threads, const SortOptions& options,
                                   const std::function<void(int, PageSorter&)>& feed) {
  std::vector<std::vector<KeyedLine>> sorted(static_cast<std::size_t>(parts));
  ForEachPart(parts, threads, [&](int k) {
    PageSorter sorter(options);
    feed(k, sorter);
    if (k + 1 == parts && !options.BarcodeRecords.empty()) sorter.AddBarcodeRecords(options.BarcodeRecords);
    sorted[static_cast<std::size_t>(k)] = sorter.Finish();
  });
  return JoinSortedParts(sorted, threads);
}

// Sorts the lines of the spans (SortParts); each part starts at a page
// line. A piece that lies in one part is handed to `release` once its
// lines are in that part's sort.
std::vector<std::string> SortSpans(const std::vector<TextSpan>& spans, const SortOptions& options,
                                   const std::function<void(std::size_t)>& release) {
  std::vector<std::size_t> offsets{0}, pageLines;
  for (const TextSpan& span : spans) {
    if (StartsWith(span.text, "PAGE:")) pageLines.push_back(offsets.back());
    offsets.push_back(offsets.back() + span.text.size());
  }
  const int threads = SortThreads(options, pageLines.size());
  // Parts as spans: every start is the offset of a span, or the end.
  std::vector<std::size_t> first;
  for (std::size_t start : PartStarts(offsets.back(), pageLines, threads))
    first.push_back(
        static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end() - 1, start) - offsets.begin()));
  return SortParts(static_cast<int>(first.size()) - 1, threads, options, [&](int k, PageSorter& sorter) {
    const std::size_t from = first[static_cast<std::size_t>(k)], to = first[static_cast<std::size_t>(k) + 1];
    // A piece begun in the part before is not this part's to release.
    const bool continued = from > 0 && from < to && spans[from - 1].piece == spans[from].piece;
    for (std::size_t i = from; i < to; ++i) {
      ForEachRecordLine(spans[i].text, [&](std::string_view line) { sorter.Add(line); });
      const std::size_t piece = spans[i].piece;
      const bool lastOfPiece = i + 1 == spans.size() || spans[i + 1].piece != piece;
      if (release && lastOfPiece && !(continued && piece == spans[from].piece)) release(piece);
    }
  });
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string ExtractorLine(const Process& rt, const JobState& job, const std::string& outputBase) {
  return "-xml -enc " + TextExtractorEncoding(rt.settings) + " -c \"" + JobPdfPath(rt, job) + "\" \"" + outputBase +
         "\"";
}

void RunExtractor(const Process& rt, JobState& job) {
  RunTool(rt, job, tools::TextExtractor, ExtractorLine(rt, job, PortTempFile(rt, job, names::ExtractorOutputBase)));
}

// The extractor's target where the tool runner would run it in this process
// and say nothing of it (a traced run writes its line and output into the
// log); nullopt elsewhere.
std::optional<ToolTarget> ExtractorHere(const Process& rt, const JobState& job) {
  if (rt.settings.checked(S::Debugging_Checked)) return std::nullopt;
  ToolTarget target = MapTool(rt, job, std::string(tools::TextExtractor));
  if (target.Kind != ToolKind::TextExtractor) return std::nullopt;
  return target;
}

// The records as the extractor would write them into temp.xml, handed back
// instead: the file of a 500-page document is megabytes written, read back
// and removed within the job. nullopt where the extractor cannot read the PDF.
std::optional<RecordPieces> ExtractRecordsHere(const Process& rt, const JobState& job, const ToolTarget& target) {
  const pdftext::TextModule* text = pdftext::TextLibrary();
  if (!text) return std::nullopt;
  pdftext::TextToolPages r =
      text->RunTextExtractorPages(SplitWindowsArguments(ExtractorLine(rt, job, "-")), target.WorkingFolder);
  if (!r.Succeeded) return std::nullopt;
  return std::move(r.Pages);
}

// The records the converter read beside its conversion, taken: nullopt when
// it read none, or the job PDF or the extractor's options have changed since.
std::optional<RecordPieces> TakeConverterText(const Process& rt, JobState& job,
                                              const std::vector<std::string>& args) {
  ConvertedText read = std::exchange(job.convertedText, ConvertedText());
  if (!read.Pages || args.size() < 2) return std::nullopt;
  const std::vector<std::string> options(args.begin(), args.end() - 2);
  if (options != read.Options || args[args.size() - 2] != read.Pdf || args.back() != "-" ||
      !(StampOf(read.Pdf) == read.Written))
    return std::nullopt;
  WriteLog(rt, "Text records read by the converter", LogDebug5);
  return std::move(*read.Pages);
}

// The job PDF rewritten as PDF 1.4, for an extractor that could not read it
// (the runner leaves out the operator Ghostscript 10 lacks).
std::string Pdf14Parameters(const Process& rt, const JobState& job) {
  return "-q " + PdfxOption(rt.settings) + " -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/" +
         job.PdfQualityText + " -sDEVICE#pdfwrite " + ToLower(job.identity.PaperOption) + "  -sORIENTATION=" +
         ToLower(job.identity.JobOrientation) + " " + PDFEmbedX(rt.settings) + "-sOutputFile#\"" +
         PortTempFile(rt, job, rt.brand.FilePrefix + std::string(names::ConvertPdfName)) +
         "\" -sAutoRotatePages#All -dCompatibilityLevel#1.4 -dHaveTransparency=true -c .setpdfwrite -f \"" +
         JobPdfPath(rt, job) + "\"";
}

}  // namespace

std::vector<std::string> TextOptionsForConverter(const Process& rt, const JobState& job) {
  if (!TuningOn()) return {};
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(JoinPath(job.folders.PortTempFolder, names::SpoolFileName), ec);
  if (ec || JobDataSharedOut(size)) return {};
  if (!ExtractorHere(rt, job)) return {};
  std::vector<std::string> args = SplitWindowsArguments(ExtractorLine(rt, job, "-"));
  if (args.size() < 2 || args.back() != "-" || args[args.size() - 2] != JobPdfPath(rt, job)) return {};
  args.resize(args.size() - 2);
  return args;
}

void AskConverterForText(const Process& rt, JobState& job) {
  job.convertedText = ConvertedText();
  job.convertedText.Options = TextOptionsForConverter(rt, job);
  job.convertedText.Pdf = JobPdfPath(rt, job);
  job.convertedText.Asked = !job.convertedText.Options.empty();
}

void KeepConverterText(JobState& job, ToolResult& run) {
  ConvertedText& text = job.convertedText;
  text.Asked = false;
  text.Pages = std::exchange(run.TextPages, std::nullopt);
  if (text.Pages) text.Written = StampOf(text.Pdf);
}

bool IsPageLine(std::string_view line) { return StartsWith(line, "PAGE"); }

RecordParts ReadRecordPartsOf(std::string_view line) {
  RecordParts r;
  r.Status = RecordParts::State::Read;
  std::string_view rest = line;
  if (StartsWith(line, "REC")) {
    const std::size_t colon = line.find(':');
    r.HasRegion = true;
    const std::string_view region = line.substr(0, colon);
    r.RegionLength = region.size();
    rest = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    std::string_view numbers = region;
    CutFirst(numbers, '(');
    numbers = CutFirst(numbers, ')');
    r.Left = StrictNumber(CutFirst(numbers, ','));
    r.Top = StrictNumber(CutFirst(numbers, ','));
    r.Right = StrictNumber(CutFirst(numbers, ','));
    r.Bottom = StrictNumber(numbers);
  }
  if (!StartsWith(rest, "RGB")) return r;
  const std::size_t close = rest.find("):");
  std::string_view numbers = rest.substr(0, close);
  CutFirst(numbers, '(');
  r.HasColour = true;
  r.Red = StrictNumber(CutFirst(numbers, ','));
  r.Green = StrictNumber(CutFirst(numbers, ','));
  r.Blue = StrictNumber(numbers);
  if (close != std::string_view::npos) {
    r.TextStart = static_cast<std::size_t>(rest.data() - line.data()) + close + 2;
    r.TextLength = rest.size() - close - 2;
  }
  return r;
}

TextRecord ReadTextRecord(std::string_view line) {
  const RecordParts parts = ReadRecordPartsOf(line);
  TextRecord r;
  r.HasRegion = parts.HasRegion;
  if (parts.HasRegion) r.RegionPart = std::string(parts.RegionPart(line));
  r.Left = parts.Left;
  r.Top = parts.Top;
  r.Right = parts.Right;
  r.Bottom = parts.Bottom;
  r.HasColour = parts.HasColour;
  r.Red = parts.Red;
  r.Green = parts.Green;
  r.Blue = parts.Blue;
  r.Text = std::string(parts.Text(line));
  return r;
}

void RecordParts::Check(std::string_view line) const {
  if (Status != State::Bad) return;
  ReadRecordPartsOf(line);  // throws its complaint again
  throw std::runtime_error("'" + std::string(line) + "' is not a valid record");
}

RecordParts ReadRecordParts(std::string_view line) {
  try {
    return ReadRecordPartsOf(line);
  } catch (const std::runtime_error&) {
    RecordParts bad;
    bad.Status = RecordParts::State::Bad;
    return bad;
  }
}

namespace {

int PageLineCount(const std::vector<std::string>& lines) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return IsPageLine(l); }));
}

// `read` for each index of `size` lines, the lines shared out in even runs
// among the threads `pages` pages pay for.
template <typename Read>
void ForEachLineShared(std::size_t size, int pages, const Read& read) {
  const int threads = PageWorkerThreads(pages);
  ForEachPart(threads, threads, [&](int k) {
    const std::size_t from = size * static_cast<std::size_t>(k) / static_cast<std::size_t>(threads);
    const std::size_t to = size * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(threads);
    for (std::size_t i = from; i < to; ++i) read(i);
  });
}

}  // namespace

std::vector<RecordParts> ReadRecordParts(const std::vector<std::string>& lines) {
  std::vector<RecordParts> parts(lines.size());
  ForEachLineShared(lines.size(), PageLineCount(lines), [&](std::size_t i) {
    if (!IsPageLine(lines[i])) parts[i] = ReadRecordParts(lines[i]);
  });
  return parts;
}

std::vector<RecordParts> TrimAndReadRecordParts(std::vector<std::string>& lines, int pages) {
  std::vector<RecordParts> parts(lines.size());
  ForEachLineShared(lines.size(), pages > 0 ? pages : PageLineCount(lines), [&](std::size_t i) {
    std::string& line = lines[i];
    if (TrimmedView(line).size() != line.size()) line = Trim(line);
    if (!IsPageLine(line)) parts[i] = ReadRecordParts(line);
  });
  return parts;
}

std::string RecordLine(int left, int top, int right, int bottom, int red, int green, int blue, std::string_view text) {
  return "REC(" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
         std::to_string(bottom) + "):RGB(" + std::to_string(red) + "," + std::to_string(green) + "," +
         std::to_string(blue) + "):" + std::string(text);
}

std::string PortTempFile(const Process&, const JobState& job, std::string_view name) {
  return JoinPath(job.folders.PortTempFolder, name);
}

std::vector<std::string> RecordLinesOf(std::string_view text) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  ForEachRecordLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> ReadRecordLines(const std::string& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  return text ? RecordLinesOf(*text) : std::vector<std::string>();
}

void WriteRecordLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Written through one small buffer: the whole text of a large document
  // held at once would be megabytes of fresh memory, each page of it costly
  // to touch for the first time.
  std::string chunk;
  chunk.reserve(kWriteChunk);
  for (const std::string& l : lines) {
    if (chunk.size() + l.size() + 2 > kWriteChunk && !chunk.empty()) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
    chunk += l;
    chunk += "\r\n";
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.close();
  if (!out) throw std::runtime_error("Cannot write " + path);
}

bool WriteRecordPieces(const std::string& path, const RecordPieces& pieces) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& piece : pieces) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string SortKey(long page, long bottom, long red, long green, long blue, long left, long top) {
  std::string key(kKeyLength, '0');
  WriteSortKey(key.data(), page, bottom, red, green, blue, left, top);
  return key;
}

std::vector<std::string> SortPageTextRecords(const std::vector<std::string>& lines, const SortOptions& options) {
  std::vector<std::size_t> pageLines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (StartsWith(lines[i], "PAGE:")) pageLines.push_back(i);
  const int threads = SortThreads(options, pageLines.size());
  const std::vector<std::size_t> starts = PartStarts(lines.size(), pageLines, threads);
  return SortParts(static_cast<int>(starts.size()) - 1, threads, options, [&](int k, PageSorter& sorter) {
    const auto part = static_cast<std::size_t>(k);
    for (std::size_t i = starts[part]; i < starts[part + 1]; ++i) sorter.Add(lines[i]);
  });
}

std::vector<std::string> SortRecordText(std::string_view text, const SortOptions& options) {
  std::vector<TextSpan> spans;
  AddSpans(text, 0, spans);
  return SortSpans(spans, options, nullptr);
}

std::vector<std::string> SortRecordPieces(RecordPieces& pieces, const SortOptions& options) {
  std::vector<TextSpan> spans;
  for (std::size_t i = 0; i < pieces.size(); ++i) AddSpans(pieces[i], i, spans);
  return SortSpans(spans, options, [&pieces](std::size_t piece) { std::string().swap(pieces[piece]); });
}

std::vector<std::string> ReadSortedTemp(Runtime& rt, const std::string& path) {
  std::optional<RecordPieces> pieces;
  if (std::optional<std::string> text = ReadWholeFile(path)) pieces.emplace().push_back(std::move(*text));
  return ReadSortedTemp(rt, path, std::move(pieces));
}

std::vector<std::string> ReadSortedTemp(Runtime& rt, const std::string& path, std::optional<RecordPieces> text) {
  JobState& job = rt.job;
  WriteLog(rt, "Sort_Temp for form #" + job.identity.JobForm, LogDebug5);
  if (job.identity.JobForm != "01")
    ReadForm(rt, static_cast<int>(ToIntDef(job.identity.JobForm, 1)), job.CurrentLanguage, 0);
  // Records that cannot be read stop the analysis; an empty list would pass
  // the document on as if it had no text.
  if (!text)
    throw std::runtime_error("Cannot open file \"" + path + "\". " +
                             (Exists(path) ? "Not a readable file" : "No such file or directory"));
  SortOptions options;
  options.ColourInKey = rt.brand.BrandMode == BrandKind::Invoice || rt.settings.checked(S::SortOnRGBValues_Checked);
  if (ReadsBarcodes(rt.settings)) options.BarcodeRecords = CheckForBarcodes(rt);
  return SortRecordPieces(*text, options);
}

void SortTemp(Runtime& rt, const std::string& path) { WriteRecordLines(path, ReadSortedTemp(rt, path)); }

std::optional<RecordPieces> ExtractPageTextRecords(const Process& rt, JobState& job) {
  const std::string records = PortTempFile(rt, job, names::PageTextRecordsFileName);
  std::error_code ec;
  fs::remove(records, ec);
  if (const std::optional<ToolTarget> here = ExtractorHere(rt, job); !here) {
    RunExtractor(rt, job);
  } else {
    const std::vector<std::string> args = SplitWindowsArguments(ExtractorLine(rt, job, "-"));
    if (std::optional<RecordPieces> text = TakeConverterText(rt, job, args)) return text;
    if (std::optional<RecordPieces> text = ExtractRecordsHere(rt, job, *here)) return text;
  }
  if (!Exists(records)) {
    WriteLog(rt, "convert doctype to version 1.4 #1", LogDebug5);
    const std::string converted = PortTempFile(rt, job, rt.brand.FilePrefix + std::string(names::ConvertPdfName));
    RunTool(rt, job, tools::Ghostscript, Pdf14Parameters(rt, job));
    if (Exists(converted)) {
      WriteLog(rt, "convert doctype to version 1.4 #2", LogDebug5);
      if (CopyFileOver(converted, JobPdfPath(rt, job))) fs::remove(converted, ec);
      RunExtractor(rt, job);
    }
  }
  if (!Exists(records)) WriteRecordLines(records, {"PAGE:1"});
  std::optional<std::string> text = ReadWholeFile(records);
  if (!text) return std::nullopt;
  return RecordPieces{std::move(*text)};
}

std::string ColourWordsFile(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvTemp), names::ColourWordFileName);
}

}  // namespace zorv
