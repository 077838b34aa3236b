/*
 * Runs the two text tools in process: argument words go in, and an outcome with a success flag,
 * messages and perhaps the output comes back. A run reads its options, settles the names against
 * the folder, extracts the text as UTF-8, converts it to the requested character set, and then
 * hands it back or writes it to a file. Failures are thrown as exceptions, which the
 * option-reading functions turn into an error line. Conversion comes before writing, so an unknown
 * character set leaves the output file untouched.
 */
#include "platform/pdftext/text_tools.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "platform/pdftext/host.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/plain_text.h"
#include "platform/pdftext/text_records.h"

namespace zorv::pdftext {
namespace {

namespace fs = std::filesystem;

// A lone - must come through unchanged, since the callers compare the output name with it to
// choose standard output.
std::string InFolder(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/' || folder.empty() || name == "-") return name;
  return (fs::path(folder) / name).string();
}

// The text goes to a temporary file that is then renamed over the target, so a failed write leaves
// an earlier file there as it was. The inner block closes the stream before the rename.
void WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = Host().TemporaryBeside(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out errors of buffered bytes, such as a full disk, which the destructor
    // would swallow.
    if (!out.flush()) {
      out.close();
      std::error_code ec;
      fs::remove(temporary, ec);
      throw PdfTextError("Cannot write " + path);
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw PdfTextError("Cannot write " + path);
  }
}

std::string Lowered(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool IsUtf8Name(const std::string& charset) {
  const std::string name = Lowered(charset);
  return name == "utf-8" || name == "utf8";
}

// An ISO 8859 set named as glibc knows every one of them ("iso-8859-<n>",
// "iso8859-<n>"): each writes every ASCII character as the same byte.
bool IsIso8859Name(const std::string& charset) {
  // Strict, because a name accepted here lets ASCII text skip iconv_open and its error for an
  // unknown set. ISO-8859-15 leaves 15 once the prefixes are cut; iso-8859-1x fails because
  // from_chars stops before the end.
  const std::string name = Lowered(charset);
  std::string_view rest = name;
  if (!rest.starts_with("iso")) return false;
  rest.remove_prefix(3);
  if (rest.starts_with('-')) rest.remove_prefix(1);
  if (!rest.starts_with("8859-")) return false;
  rest.remove_prefix(5);
  int part = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), part);
  // An empty number already fails through ec, so front has a character to look at. The zero test
  // turns down iso-8859-01.
  if (ec != std::errc() || end != rest.data() + rest.size() || rest.front() == '0') return false;
  return part >= 1 && part <= 16 && part != 12;
}

// Large enough that iconv is called a few times per page at most.
constexpr std::size_t kConversionBuffer = 64 * 1024;

// An iconv descriptor from UTF-8, closed with it; PdfTextError for a set it does not know.
class IconvHandle {
 public:
  // iconv_open takes the target set first. When it fails the constructor throws, so the destructor
  // never runs on the invalid descriptor.
  explicit IconvHandle(const std::string& charset) : cd_(::iconv_open(charset.c_str(), "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw PdfTextError("Unknown character set: " + charset);
  }
  ~IconvHandle() { ::iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Whether the converter writes every ASCII character as the same byte, as
// the ISO 8859 sets do: plain ASCII text then stays as it is.
bool KeepsAscii(iconv_t cd) {
  std::string probe(128, '\0');
  for (int c = 0; c < 128; ++c) probe[static_cast<std::size_t>(c)] = static_cast<char>(c);
  std::string out(probe.size() * 4, '\0');
  char* in = probe.data();
  std::size_t inLeft = probe.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  // The second call, without input, writes what a stateful set needs to return to its initial
  // state, so those bytes are compared too.
  const bool converted = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                         ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // UTF-16 needs at least 256 bytes for the 128 characters, so it fails here and ASCII pieces are
  // converted as well.
  return converted && inLeft == 0 && out.compare(0, out.size() - outLeft, probe) == 0;
}

}  // namespace

std::string ConvertFromUtf8(std::string utf8, const std::string& charset) {
  std::vector<std::string> pages(1);
  pages.front() = std::move(utf8);
  ConvertPagesFromUtf8(pages, charset);
  return std::move(pages.front());
}

void ConvertPagesFromUtf8(std::vector<std::string>& pages, const std::string& charset) {
  if (IsUtf8Name(charset)) return;
  const bool ascii =
      std::all_of(pages.begin(), pages.end(), [](const std::string& page) { return Host().IsAsciiText(page); });
  // Plain ASCII stays as it is in these sets: opening their converter
  // (glibc loads a module for it) cost more than the rest of the conversion.
  if (IsIso8859Name(charset) && ascii) return;
  IconvHandle cd(charset);
  const bool keepsAscii = KeepsAscii(cd.get());
  if (ascii && keepsAscii) return;
  // One converter for all pieces, as for the text whole; a buffer of a
  // bounded size, so that a long text is not held four times over.
  std::string buffer;
  for (std::string& page : pages) {
    // When some other piece made the converter necessary, plain ASCII pieces still stay untouched.
    if (keepsAscii && Host().IsAsciiText(page)) continue;
    // A piece of 1,000 bytes gets a buffer of 4,016, one of 20,000 bytes the limit of 65,536.
    buffer.resize(std::min<std::size_t>(4 * page.size() + 16, kConversionBuffer));
    std::string out;
    out.reserve(page.size());
    char* in = page.data();
    std::size_t inLeft = page.size();
    while (inLeft > 0) {
      char* outPtr = buffer.data();
      std::size_t outLeft = buffer.size();
      std::size_t rc = ::iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
      // Needed after an error too: iconv has by then written the characters ahead of the stop and
      // moved in and inLeft past them.
      out.append(buffer.data(), buffer.size() - outLeft);
      if (rc != static_cast<std::size_t>(-1)) break;
      // Only the buffer was full; the next round reuses it from its start and goes on at in.
      if (errno == E2BIG) continue;
      // A character the set lacks, or broken UTF-8: one '?' for the sequence.
      out.push_back('?');
      // Starting at 1 guarantees progress. For ISO-8859-1 the euro sign, E2 82 AC, is skipped as
      // three bytes: the lead byte and two continuation bytes.
      std::size_t skip = 1;
      while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
      in += skip;
      inLeft -= skip;
    }
    // in points into page, so the piece is replaced only after the loop.
    page = std::move(out);
  }
}

TextToolPages RunTextExtractorPages(const std::vector<std::string>& args, const std::string& folder) {
  TextToolPages outcome;
  try {
    std::string charset = "UTF-8", password;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "-enc" || a == "-upw" || a == "-opw") {
        if (i + 1 >= args.size()) throw PdfTextError("Missing value after " + a);
        (a == "-enc" ? charset : password) = args[++i];
      } else if (a == "-xml" || a == "-c" || a == "-q" || a == "-i" || a == "-noframes" || a == "-nodrm") {
      } else if (a.size() > 1 && a[0] == '-') {
        // A lone - has size 1 and so falls through to the names.
        throw PdfTextError("Unknown option: " + a);
      } else {
        names.push_back(a);
      }
    }
    if (names.empty() || names.size() > 2) throw PdfTextError("Usage: -xml -enc <charset> -c <pdf> [<output base>]");
    const std::string pdf = InFolder(folder, names[0]);
    std::string base = names.size() > 1 ? InFolder(folder, names[1]) : pdf;
    // a.pdf becomes a, and a.xml below; a base given explicitly keeps its ending.
    if (names.size() == 1 && EndsWithPdf(base)) base.resize(base.size() - 4);
    // Messages is passed straight in, so page failures told before an exception survive it, and
    // the error line follows them.
    std::vector<std::string> pages = ExtractTextRecordsPages(pdf, password, &outcome.Messages);
    ConvertPagesFromUtf8(pages, charset);
    if (base == "-") outcome.Pages = std::move(pages);
    else WriteWhole(base + ".xml", JoinedPages(pages));
    outcome.Succeeded = true;
  } catch (const std::exception& e) {
    outcome.Messages += std::string("Error: ") + e.what() + "\n";
  }
  return outcome;
}

TextToolOutcome RunTextExtractor(const std::vector<std::string>& args, const std::string& folder) {
  TextToolPages pages = RunTextExtractorPages(args, folder);
  TextToolOutcome outcome;
  outcome.Succeeded = pages.Succeeded;
  // Pages are empty when the output went to a file, and so is this text.
  outcome.StandardOutput = JoinedPages(pages.Pages);
  outcome.Messages = std::move(pages.Messages);
  return outcome;
}

TextToolOutcome RunPdfToText(const std::vector<std::string>& args, const std::string& folder) {
  TextToolOutcome outcome;
  try {
    PlainTextMode mode = PlainTextMode::Raw;
    bool pageBreaks = true;
    std::string password, charset = "UTF-8";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "-raw") mode = PlainTextMode::Raw;
      else if (a == "-layout") mode = PlainTextMode::Layout;
      else if (a == "-nopgbrk") pageBreaks = false;
      else if (a == "-q") continue;
      else if (a == "-upw" || a == "-opw" || a == "-enc") {
        if (i + 1 >= args.size()) throw PdfTextError("Missing value after " + a);
        (a == "-enc" ? charset : password) = args[++i];
      } else if (a.size() > 1 && a[0] == '-') throw PdfTextError("Unknown option: " + a);
      else names.push_back(a);
    }
    if (names.empty() || names.size() > 2) throw PdfTextError("Usage: [-raw|-layout] [-nopgbrk] <pdf> [<text file>]");
    const std::string pdf = InFolder(folder, names[0]);
    std::string target = names.size() > 1 ? InFolder(folder, names[1]) : "";
    // An output name given but empty also ends up here. a.pdf gives a.txt; a name without that
    // ending just gets .txt added.
    if (target.empty()) target = (EndsWithPdf(pdf) ? pdf.substr(0, pdf.size() - 4) : pdf) + ".txt";
    std::string text = ConvertFromUtf8(ExtractPlainText(pdf, mode, pageBreaks, password), charset);
    if (target == "-") outcome.StandardOutput = text;
    else WriteWhole(target, text);
    // Set last, so an exception from extraction, conversion or writing leaves it false.
    outcome.Succeeded = true;
  } catch (const std::exception& e) {
    outcome.Messages += std::string("Error: ") + e.what() + "\n";
  }
  return outcome;
}

}  // namespace zorv::pdftext
