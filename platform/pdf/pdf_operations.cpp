#include "platform/pdf/pdf_operations.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "platform/pdf/dump_memo.h"
#include "platform/pdf/info_update.h"
#include "platform/pdf/pdf_document.h"

namespace zorv::pdf {
namespace {

std::string Higher(const std::string& a, const std::string& b) {
  // Versions are "1.x" or "2.x": the text order is the number order.
  return a < b ? b : a;
}

int ResolveRef(const PageRef& ref, int count) {
  switch (ref.kind) {
    case PageRef::Number: return ref.n;
    case PageRef::End: return count;
    case PageRef::FromEnd: return count - ref.n + 1;
  }
  return 0;
}

struct TurnStep {
  int angle;
  bool relative;
};

TurnStep TurnOf(Turn turn) {
  switch (turn) {
    case Turn::North: return {0, false};
    case Turn::East: return {90, false};
    case Turn::South: return {180, false};
    case Turn::West: return {270, false};
    case Turn::Right: return {90, true};
    case Turn::Left: return {270, true};
    case Turn::Down: return {180, true};
    case Turn::None: break;
  }
  return {0, true};
}

// XML text as pdftk's dump writes it: markup characters and everything
// outside printable ASCII as entities.
std::string DumpEscape(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xC0) {
      len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + len > utf8.size()) len = 1;
      else {
        cp = c & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      }
    }
    i += len;
    switch (cp) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      default: break;
    }
    if (cp < 0x20 || cp > 0x7E) out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
    else out.push_back(static_cast<char>(cp));
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace

int PageCount(const InputPdf& input) {
  auto pdf = OpenPdf(input);
  return static_cast<int>(QPDFPageDocumentHelper(*pdf).getAllPages().size());
}

PdfCondition CheckPdf(const InputPdf& input) {
  try {
    return PageCount(input) > 0 ? PdfCondition::Readable : PdfCondition::Damaged;
  } catch (const PdfPasswordError&) {
    return PdfCondition::NeedsPassword;
  } catch (const std::exception&) {
    return PdfCondition::Damaged;
  }
}

void Cat(const std::vector<InputPdf>& inputs, const std::vector<PageRange>& ranges, const std::string& output,
         const OutputOptions& options) {
  if (inputs.empty()) throw PdfError("No input PDF given");
  std::vector<std::unique_ptr<QPDF>> docs;
  std::vector<std::vector<QPDFPageObjectHelper>> pages;
  std::string version = "1.3";
  for (const InputPdf& input : inputs) {
    docs.push_back(OpenPdf(input));
    QPDFPageDocumentHelper helper(*docs.back());
    helper.pushInheritedAttributesToPage();
    pages.push_back(helper.getAllPages());
    version = Higher(version, docs.back()->getPDFVersion());
  }

  struct Pick {
    std::size_t input;
    int page;  // 1-based
    Turn turn;
  };
  std::vector<Pick> picks;
  if (ranges.empty()) {
    for (std::size_t i = 0; i < docs.size(); ++i)
      for (int p = 1; p <= static_cast<int>(pages[i].size()); ++p) picks.push_back({i, p, Turn::None});
  }
  for (const PageRange& range : ranges) {
    if (range.Input >= docs.size()) throw PdfError("Page range names an input that was not given");
    const int count = static_cast<int>(pages[range.Input].size());
    int from = 1, to = count;
    if (!range.WholeDocument) {
      from = ResolveRef(range.From, count);
      to = ResolveRef(range.To, count);
      for (int p : {from, to})
        if (p < 1 || p > count)
          throw PdfError("Range page number " + std::to_string(p) + " exceeds size of PDF (" + inputs[range.Input].Path +
                         " has " + std::to_string(count) + " pages)");
    }
    const int step = from <= to ? 1 : -1;
    for (int p = from;; p += step) {
      bool keep = range.parity == Parity::All || (range.parity == Parity::Even) == (p % 2 == 0);
      if (keep) picks.push_back({range.Input, p, range.turn});
      if (p == to) break;
    }
  }
  if (picks.empty()) throw PdfError("No pages selected");

  QPDF out;
  out.emptyPDF();
  QPDFPageDocumentHelper outPages(out);
  std::map<std::size_t, std::set<QPDFObjGen>> used;
  for (const Pick& pick : picks) {
    QPDFPageObjectHelper page = pages[pick.input][pick.page - 1];
    // A page taken twice is a shallow copy, so each can carry its own turn.
    if (!used[pick.input].insert(page.getObjectHandle().getObjGen()).second) page = page.shallowCopyPage();
    outPages.addPage(page, false);
    if (pick.turn != Turn::None) {
      QPDFPageObjectHelper added(out.getAllPages().back());
      TurnStep t = TurnOf(pick.turn);
      added.rotatePage(t.angle, t.relative);
    }
  }
  WritePdf(out, output, options, version);
}

std::string PageFileName(const std::string& pattern, int page) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out.push_back(pattern[i]);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool zeros = false;
    while (j < pattern.size() && (pattern[j] == '0' || pattern[j] == '-' || pattern[j] == '+' || pattern[j] == ' ')) {
      if (pattern[j] == '0') zeros = true;
      ++j;
    }
    std::size_t width = 0;
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
      width = std::min<std::size_t>(width * 10 + (pattern[j++] - '0'), 64);
    if (j < pattern.size() && (pattern[j] == 'd' || pattern[j] == 'i')) {
      std::string number = std::to_string(page);
      if (number.size() < width) number.insert(0, width - number.size(), zeros ? '0' : ' ');
      out += number;
      i = j;
      continue;
    }
    throw PdfError("The output pattern takes one page number (%d): " + pattern);
  }
  return out;
}

std::vector<std::string> Burst(const InputPdf& input, const std::string& pattern, const OutputOptions& options) {
  auto pdf = OpenPdf(input);
  QPDFPageDocumentHelper helper(*pdf);
  helper.pushInheritedAttributesToPage();
  std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
  std::vector<std::string> written;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string name = PageFileName(pattern, static_cast<int>(i + 1));
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper(out).addPage(pages[i], false);
    WritePdf(out, name, options, pdf->getPDFVersion());
    written.push_back(name);
  }
  return written;
}

std::string DumpData(const InputPdf& input) { return DumpData(input, ReadPdfFile(input.Path)); }

std::string DumpData(const InputPdf& input, const std::string& bytes) {
  if (std::optional<std::string> known = RememberedDump(bytes, input.Password)) return *known;
  auto pdf = OpenPdfBytes(input, bytes);
  std::string text;
  QPDFObjectHandle trailer = pdf->getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (info.isDictionary()) {
    for (const std::string& key : info.getKeys()) {
      QPDFObjectHandle value = info.getKey(key);
      std::string shown = value.isString() ? value.getUTF8Value() : value.unparse();
      text += "InfoBegin\nInfoKey: " + DumpEscape(key.substr(1)) + "\nInfoValue: " + DumpEscape(shown) + "\n";
    }
  }
  QPDFObjectHandle id = trailer.getKey("/ID");
  if (id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString() && id.getArrayItem(1).isString()) {
    text += "PdfID0: " + Hex(id.getArrayItem(0).getStringValue()) + "\n";
    text += "PdfID1: " + Hex(id.getArrayItem(1).getStringValue()) + "\n";
  }
  const std::size_t pages = QPDFPageDocumentHelper(*pdf).getAllPages().size();
  text += "NumberOfPages: " + std::to_string(pages) + "\n";
  RememberDump(bytes, input.Password, pages, text);
  return text;
}

void UpdateInfo(const InputPdf& input, const std::vector<std::pair<std::string, std::string>>& entries,
                const std::string& output, const OutputOptions& options) {
  // Without new security the information goes behind the document's own
  // bytes; only a document that does not suit that is written anew.
  if (options.encryption == Encryption::None && WriteWithInfoUpdate(input, entries, output)) return;
  auto pdf = OpenPdf(input);
  QPDFObjectHandle trailer = pdf->getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (!info.isDictionary()) {
    info = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  for (const auto& [key, value] : entries) {
    if (key.empty()) continue;
    info.replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
  }
  WritePdf(*pdf, output, options);
}

}  // namespace zorv::pdf
