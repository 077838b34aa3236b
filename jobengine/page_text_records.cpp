/*
 * Gets text records out of the job PDF and puts them in page and line order. SortTemp rewrites a
 * records file in place and throws when it is missing; ExtractPageTextRecords leaves such a file,
 * if need be with a single empty page. Sorting puts a fixed-width digit key before each line,
 * orders by it as plain text, evens out runs on one visual line, orders again and cuts the key
 * off. ReadTextRecord and RecordLine translate between a line and its parts.
 */
#include "jobengine/page_text_records.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

#include "common/whole_file.h"
#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "common/utf8_text.h"
#include "core/derived_settings.h"
#include "core/job_log.h"
#include "core/pdf_tools.h"
#include "core/tool_names.h"
#include "core/tool_runner.h"
#include "jobengine/barcode_reading.h"
#include "jobengine/conversion.h"
#include "jobengine/form_templates.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The sum of the widths in SortKey: 5 + 4 + 3 + 3 + 3 + 4 + 4. Finish cuts this many characters
// off, and MergeLines uses fixed offsets into them, so the three must change together.
constexpr std::size_t kKeyLength = 26;
// Fills the key of a PAGE line behind its five page digits. With zeros in the other parts it sorts
// ahead of the records of its page.
constexpr std::string_view kPageKeyTail = "000000000000000000000";

// Used where a malformed record must stop the job: text that is no integer, or one outside the int
// range, throws instead of reading as 0.
int StrictNumber(std::string_view text) {
  if (!IsInteger(text)) throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  const long long n = ToIntDef(text, 0);
  if (n < INT32_MIN || n > INT32_MAX) throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<int>(n);
}

// The numbers of "(a,b,...)" that follows `open` in `text`; parts that are
// missing or no number read as 0.
void LenientNumbers(std::string_view text, std::string_view open, long* out, int count) {
  // Zeroed first, so that an early return or a short list leaves 0 in the rest: "REC(10,20" read
  // for four numbers gives 10, 20, 0, 0.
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
std::string KeyPart(long value, int digits) {
  long limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  // With 4 digits the limit is 10000, so 12345 becomes "9999", -3 becomes "0000" and 57 becomes
  // "0057".
  value = std::clamp(value, 0L, limit - 1);
  std::string text = std::to_string(value);
  return std::string(static_cast<std::size_t>(digits) - text.size(), '0') + text;
}

// Lower-casing leaves digits alone, so the key has the same offsets in the folded text as in the
// line; MergeLines relies on that when it patches both.
std::string FoldKey(std::string_view text) { return ToLower(text); }

struct KeyedLine {
  std::string folded;  // what the order compares: the keyed line without regard to case
  std::string line;    // key followed by the record
};

// Stable, so lines that differ in case alone keep the order they came in.
void SortKeyed(std::vector<KeyedLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const KeyedLine& a, const KeyedLine& b) { return a.folded < b.folded; });
}

// Collects the lines of one page at a time and moves them, sorted, to the output when the next
// PAGE line comes. Add is called for the lines in file order, then AddBarcodeRecords, then Finish
// once. The options are held by reference and must outlive the sorter.
class PageSorter {
 public:
  explicit PageSorter(const SortOptions& options) : options_(options) {}

  void Add(const std::string& lineIn) {
    if (StartsWith(lineIn, "PAGE:")) {
      page_ = static_cast<long>(ToIntDef(std::string_view(lineIn).substr(5), 0));
      // The waiting records got their keys when they were added, so they still carry the old page
      // number although page_ has changed by now.
      FlushPage();
      const std::string keyed = KeyPart(page_, 5) + std::string(kPageKeyTail) + lineIn;
      output_.push_back({FoldKey(keyed), keyed});
      return;
    }
    std::string line = lineIn;
    long region[4], rgb[3];
    LenientNumbers(line, "REC(", region, 4);
    LenientNumbers(line, "RGB(", rgb, 3);
    long r = 0, g = 0, b = 0;
    if (options_.ColourInKey) {
      r = rgb[0];
      g = rgb[1];
      b = rgb[2];
      // 240,240,240 becomes 15,15,15, while pure white 255,255,255 stays. The key takes the
      // changed values too, so that it agrees with the record's text.
      if (r > 234 && g > 234 && b > 234 && !(r == 255 && g == 255 && b == 255)) {
        // Near-white text is read as near black by every later step.
        ReplaceAllIgnoreCase(line, "RGB(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")",
                             "RGB(" + std::to_string(255 - r) + "," + std::to_string(255 - g) + "," +
                                 std::to_string(255 - b) + ")");
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
      }
    }
    // Indexes 0, 1 and 3 are left, top and bottom; the right edge has no part in the order.
    AddKeyed(SortKey(page_, region[3], r, g, b, region[0], region[1]) + line);
  }

  // Keyed barcode records join the list of the last page.
  void AddBarcodeRecords(std::string text) {
    // These records arrive with their keys, so they bypass Add and its duplicate check. A record
    // is skipped when its text occurs anywhere in the page's lines; an empty line is found in any
    // text and is skipped as well.
    std::string pageText;
    for (const KeyedLine& l : page_lines_) pageText += l.line + "\r\n";
    // A rest of two characters or fewer, such as a lone line break, ends the loop.
    while (CharCount(text) > 2) {
      std::string line = SplitFirst(text, "\r\n");
      if (pageText.find(line) != std::string::npos) continue;
      pageText += line + "\r\n";
      page_lines_.push_back({FoldKey(line), line});
    }
  }

  std::vector<std::string> Finish() {
    FlushPage();
    MergeLines();
    // MergeLines has changed keys, so the output is ordered once more before the keys are cut off.
    SortKeyed(output_);
    std::vector<std::string> out;
    out.reserve(output_.size());
    for (const KeyedLine& l : output_) out.push_back(l.line.size() > kKeyLength ? l.line.substr(kKeyLength) : std::string());
    return out;
  }

 private:
  void AddKeyed(const std::string& keyed) {
    std::string folded = FoldKey(keyed);
    // Two runs count as the same when key and text agree without regard to case. The set is
    // emptied with each page flushed.
    if (!seen_.insert(folded).second) return;  // the same run twice at the same place
    page_lines_.push_back({std::move(folded), keyed});
  }

  void FlushPage() {
    if (page_lines_.empty()) return;
    SortKeyed(page_lines_);
    for (KeyedLine& l : page_lines_) output_.push_back(std::move(l));
    page_lines_.clear();
    seen_.clear();
  }

  // Runs that overlap the first run of a visual line take its bottom and top,
  // so that they order by their left edge.
  void MergeLines() {
    bool haveReference = false;
    long refBottom = 0, refTop = 0;
    for (KeyedLine& l : output_) {
      if (l.line.size() < kKeyLength) continue;
      // In the key, the bottom follows the 5 page digits; the top starts at 5 + 4 + 9 + 4 = 22.
      const long bottom = static_cast<long>(ToIntDef(std::string_view(l.line).substr(5, 4), 0));
      const long top = static_cast<long>(ToIntDef(std::string_view(l.line).substr(22, 4), 0));
      // With a first run from top 100 to bottom 112, a run from 103 to 115 overlaps it (103 < 112
      // and 115 > 100) and takes 112 and 100. The reference stays the first run, so a chain of
      // overlaps cannot drift down the page. A PAGE line has 0 for both, overlaps nothing and so
      // parts the pages. Colour, when it is in the key, still orders before the left edge.
      if (haveReference && top < refBottom && bottom > refTop) {
        if (bottom != refBottom || top != refTop) {
          l.line.replace(5, 4, KeyPart(refBottom, 4));
          l.line.replace(22, 4, KeyPart(refTop, 4));
          l.folded.replace(5, 4, KeyPart(refBottom, 4));
          l.folded.replace(22, 4, KeyPart(refTop, 4));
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
  std::unordered_set<std::string> seen_;
  std::vector<KeyedLine> output_;
};


bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Does not report success; ExtractPageTextRecords looks for the records file instead.
void RunExtractor(Runtime& rt) {
  const std::string encoding = TextExtractorEncoding(rt.settings);
  RunTool(rt, tools::TextExtractor,
          "-xml -enc " + encoding + " -c \"" + JobPdfPath(rt) + "\" \"" +
              PortTempFile(rt, names::ExtractorOutputBase) + "\"");
}

// The job PDF rewritten as PDF 1.4, for an extractor that could not read it
// (the runner leaves out the operator Ghostscript 10 lacks).
std::string Pdf14Parameters(const Runtime& rt) {
  const JobState& job = rt.job;
  return "-q " + PdfxOption(rt.settings) + " -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/" +
         job.PdfQualityText + " -sDEVICE#pdfwrite " + ToLower(job.identity.PaperOption) + "  -sORIENTATION=" +
         ToLower(job.identity.JobOrientation) + " " + PDFEmbedX(rt.settings) + "-sOutputFile#\"" +
         PortTempFile(rt, rt.brand.FilePrefix + std::string(names::ConvertPdfName)) +
         "\" -sAutoRotatePages#All -dCompatibilityLevel#1.4 -dHaveTransparency=true -c .setpdfwrite -f \"" +
         JobPdfPath(rt) + "\"";
}

}  // namespace

// Looser than PageSorter, which wants "PAGE:" with the colon.
bool IsPageLine(std::string_view line) { return StartsWith(line, "PAGE"); }

// Takes "REC(l,t,r,b):RGB(r,g,b):text" apart, where the REC part may be missing. Without an RGB
// part the record comes back with colour and text unset. A number that does not parse throws,
// unlike in the sorter, which reads it as 0.
TextRecord ReadTextRecord(std::string_view line) {
  TextRecord r;
  std::string_view rest = line;
  if (StartsWith(line, "REC")) {
    const std::size_t colon = line.find(':');
    r.HasRegion = true;
    r.RegionPart = std::string(line.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    std::string numbers = r.RegionPart;
    SplitFirst(numbers, "(");
    numbers = SplitFirst(numbers, ")");
    r.Left = StrictNumber(SplitFirst(numbers, ","));
    r.Top = StrictNumber(SplitFirst(numbers, ","));
    r.Right = StrictNumber(SplitFirst(numbers, ","));
    r.Bottom = StrictNumber(numbers);
  }
  if (!StartsWith(rest, "RGB")) return r;
  // The first "):" ends the colour, so the text behind it may contain the same characters.
  const std::size_t close = rest.find("):");
  std::string numbers(rest.substr(0, close));
  SplitFirst(numbers, "(");
  r.HasColour = true;
  r.Red = StrictNumber(SplitFirst(numbers, ","));
  r.Green = StrictNumber(SplitFirst(numbers, ","));
  r.Blue = StrictNumber(numbers);
  r.Text = close == std::string_view::npos ? std::string() : std::string(rest.substr(close + 2));
  return r;
}

// Writes the form that ReadTextRecord reads, with region and colour both present.
std::string RecordLine(int left, int top, int right, int bottom, int red, int green, int blue, std::string_view text) {
  return "REC(" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
         std::to_string(bottom) + "):RGB(" + std::to_string(red) + "," + std::to_string(green) + "," +
         std::to_string(blue) + "):" + std::string(text);
}

std::string PortTempFile(const Runtime& rt, std::string_view name) { return JoinPath(rt.job.folders.PortTempFolder, name); }

std::vector<std::string> ReadRecordLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Accepts files with CRLF or plain LF line ends. A file that cannot be opened gives no lines
    // and no error.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

void WriteRecordLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test, so that a write that fails while the buffer is flushed is noticed too.
  out.close();
  if (!out) throw std::runtime_error("Cannot write " + path);
}

// The order of the parts is the order of sorting: page, then bottom edge, colour, left edge and
// top. Colours passed as 0 drop out of the comparison.
std::string SortKey(long page, long bottom, long red, long green, long blue, long left, long top) {
  return KeyPart(page, 5) + KeyPart(bottom, 4) + KeyPart(red, 3) + KeyPart(green, 3) + KeyPart(blue, 3) +
         KeyPart(left, 4) + KeyPart(top, 4);
}

std::vector<std::string> SortPageTextRecords(const std::vector<std::string>& lines, const SortOptions& options) {
  PageSorter sorter(options);
  for (const std::string& line : lines) sorter.Add(line);
  if (!options.BarcodeRecords.empty()) sorter.AddBarcodeRecords(options.BarcodeRecords);
  return sorter.Finish();
}

void SortTemp(Runtime& rt, const std::string& path) {
  JobState& job = rt.job;
  WriteLog(rt, "Sort_Temp for form #" + job.identity.JobForm, LogDebug5);
  if (job.identity.JobForm != "01")
    ReadForm(rt, static_cast<int>(ToIntDef(job.identity.JobForm, 1)), job.CurrentLanguage, 0);
  // Without this test a missing file would read as no lines, and an empty records file would be
  // written in its place.
  if (!Exists(path)) throw std::runtime_error("Cannot open file \"" + path + "\". No such file or directory");
  SortOptions options;
  options.ColourInKey = rt.brand.BrandMode == BrandKind::Invoice || rt.settings.checked(S::SortOnRGBValues_Checked);
  if (ReadsBarcodes(rt.settings)) options.BarcodeRecords = CheckForBarcodes(rt);
  WriteRecordLines(path, SortPageTextRecords(ReadRecordLines(path), options));
}

void ExtractPageTextRecords(Runtime& rt) {
  const std::string records = PortTempFile(rt, names::PageTextRecordsFileName);
  std::error_code ec;
  // Whether this file exists shows if the extractor worked, so an old one must not remain.
  fs::remove(records, ec);
  RunExtractor(rt);
  if (!Exists(records)) {
    WriteLog(rt, "convert doctype to version 1.4 #1", LogDebug5);
    const std::string converted = PortTempFile(rt, rt.brand.FilePrefix + std::string(names::ConvertPdfName));
    RunTool(rt, tools::Ghostscript, Pdf14Parameters(rt));
    if (Exists(converted)) {
      WriteLog(rt, "convert doctype to version 1.4 #2", LogDebug5);
      // The converted PDF replaces the job PDF itself, because the extractor reads from that path;
      // later steps see the rewritten file too. The converted file is removed once it has been
      // copied.
      if (CopyFileOver(converted, JobPdfPath(rt))) fs::remove(converted, ec);
      RunExtractor(rt);
    }
  }
  // When both tries leave no file, the job goes on with one page that has no text.
  if (!Exists(records)) WriteRecordLines(records, {"PAGE:1"});
}

std::string ColourWordsFile(const Runtime& rt) {
  return JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvTemp), names::ColourWordFileName);
}

}  // namespace zorv
