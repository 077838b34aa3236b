#include "core/job/command_record_text.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace zorv {
namespace {

constexpr std::string_view kRunSeparator = "[FF]";
constexpr std::string_view kItemSeparator = "[BEL]";
constexpr std::string_view kEndOfDocument = "[EOP]";
constexpr std::string_view kTokens[] = {kRunSeparator, kItemSeparator, kEndOfDocument};

bool StartsToken(std::string_view text) {
  for (std::string_view token : kTokens)
    if (text.starts_with(token)) return true;
  return false;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// --- writing --------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view value, std::string_view extra = {}) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '|' || extra.find(c) != std::string_view::npos) {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F || byte >= 0xF8) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (c == '[' && StartsToken(value.substr(i))) {
      out += "\\[";
    } else {
      out += c;
    }
  }
}

std::string Escaped(std::string_view value, std::string_view extra = {}) {
  std::string out;
  AppendEscaped(out, value, extra);
  return out;
}

// A form or language: two letters or digits as they are, anything else braced.
void AppendCode(std::string& out, std::string_view code, std::size_t width) {
  bool plain = code.size() == width;
  for (char c : code) plain = plain && std::isalnum(static_cast<unsigned char>(c));
  if (plain) {
    out += code;
    return;
  }
  out += "\\{";
  AppendEscaped(out, code, "}");
  out += '}';
}

void AppendFormLanguage(std::string& out, const std::string& form, const std::string& language) {
  AppendCode(out, form, 2);
  AppendCode(out, language, 2);
}

void AppendOrder(std::string& out, int order) {
  if (order >= 0 && order <= 9999) {
    const std::string digits = std::to_string(order);
    AppendCode(out, std::string(4 - digits.size(), '0') + digits, 4);
  } else {
    AppendCode(out, std::to_string(order), 4);
  }
}

void AppendPages(std::string& out, const std::vector<int>& pages) {
  for (int page : pages) out += '\t' + std::to_string(page);
}

void AppendPages(std::string& out, const std::vector<RecordPage>& pages) {
  for (const RecordPage& page : pages) {
    out += '\t' + std::to_string(page.Number);
    if (page.EndsDocument) (out += '\t') += std::string(kEndOfDocument) + '\t';
  }
}

// --- reading --------------------------------------------------------------

// The pieces of `text` between separators that stand unescaped.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      i += 2;
    } else if (text.substr(i).starts_with(separator)) {
      pieces.push_back(text.substr(start, i - start));
      i += separator.size();
      start = i;
    } else {
      ++i;
    }
  }
  pieces.push_back(text.substr(std::min(start, text.size())));
  return pieces;
}

// The value of an escaped field; nothing when a separator stands unescaped
// in it or an escape is cut short.
std::optional<std::string> Unescaped(std::string_view text, std::string_view extra = {}) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|' || c == '\t' || extra.find(c) != std::string_view::npos ||
        (c == '[' && StartsToken(text.substr(i))))
      return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x':
        if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
        break;
      default: out += text[i]; break;
    }
  }
  return out;
}

std::optional<long long> Number(std::string_view text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return value;
}

std::optional<int> Int(std::string_view text) {
  auto value = Number(text);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

// Takes a code of `width` characters, or a braced one, off the front of `text`.
std::optional<std::string> TakeCode(std::string_view& text, std::size_t width) {
  if (text.starts_with("\\{")) {
    for (std::size_t i = 2; i < text.size(); ++i) {
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '}') {
        auto code = Unescaped(text.substr(2, i - 2), "}");
        text.remove_prefix(i + 1);
        return code;
      }
    }
    return std::nullopt;
  }
  if (text.size() < width) return std::nullopt;
  for (std::size_t i = 0; i < width; ++i)
    if (!std::isalnum(static_cast<unsigned char>(text[i]))) return std::nullopt;
  std::string code(text.substr(0, width));
  text.remove_prefix(width);
  return code;
}

bool TakeFormLanguage(std::string_view& text, std::string& form, std::string& language) {
  auto f = TakeCode(text, 2);
  if (!f) return false;
  auto l = TakeCode(text, 2);
  if (!l) return false;
  form = std::move(*f);
  language = std::move(*l);
  return true;
}

bool Assign(std::string& field, std::string_view text, std::string_view extra = {}) {
  auto value = Unescaped(text, extra);
  if (value) field = std::move(*value);
  return value.has_value();
}

bool ReadPages(const std::vector<std::string_view>& items, std::size_t from, std::vector<int>& pages) {
  pages.clear();
  for (std::size_t i = from; i < items.size(); ++i) {
    auto page = Int(items[i]);
    if (!page) return false;
    pages.push_back(*page);
  }
  return true;
}

bool ReadPages(const std::vector<std::string_view>& items, std::size_t from, std::vector<RecordPage>& pages) {
  pages.clear();
  for (std::size_t i = from; i < items.size(); ++i) {
    if (items[i] == kEndOfDocument) {
      // The mark stands after a page, and the empty field behind it goes with it.
      if (pages.empty() || i + 1 >= items.size() || !items[i + 1].empty()) return false;
      pages.back().EndsDocument = true;
      ++i;
      continue;
    }
    auto page = Int(items[i]);
    if (!page) return false;
    pages.push_back({*page, false});
  }
  return true;
}

}  // namespace

std::string RecordFieldText(std::string_view value) { return Escaped(value); }

std::string ArchiveParametersText(const ArchiveRecord& r) {
  if (!r.ExtraDocument) return Escaped(r.Parameters);
  const ExtraDocumentPrinting& p = *r.ExtraDocument;
  return Escaped(p.Printer) + std::string(kItemSeparator) + std::to_string(p.Copies) + std::string(kItemSeparator) +
         Escaped(p.Tray);
}

std::string RecordText(const FormRunRecord& r) {
  std::string out = r.AllPages ? "1" : "0";
  AppendFormLanguage(out, r.Form, r.Language);
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const EmailRecord& r) {
  std::string out;
  AppendFormLanguage(out, r.Form, r.Language);
  AppendEscaped(out, r.Recipients);
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const FaxRecord& r) {
  std::string out;
  AppendFormLanguage(out, r.Form, r.Language);
  AppendEscaped(out, r.Number);
  for (const std::string* field : {&r.Company, &r.Attention, &r.Subject}) {
    out += '\t';
    AppendEscaped(out, *field);
  }
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const OverlayRecord& r) {
  std::string out;
  AppendOrder(out, r.Order);
  AppendEscaped(out, r.Overlay);
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const AttachmentRecord& r) {
  std::string out = Escaped(r.Path);
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const PrintRecord& r) {
  std::string out;
  AppendFormLanguage(out, r.Form, r.Language);
  AppendEscaped(out, PrinterEntryText(r.Printer));
  out += std::string(kRunSeparator) + std::to_string(r.FormRun);
  for (const std::string* letterhead : {&r.Letterhead1, &r.Letterhead2, &r.Letterhead3}) {
    out += '|';
    AppendEscaped(out, *letterhead);
  }
  out += '|' + std::to_string(r.Copies);
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const ArchiveRecord& r) {
  std::string out;
  AppendFormLanguage(out, r.Form, r.Language);
  AppendEscaped(out, r.Target);
  out += '|';
  AppendEscaped(out, r.Program);
  out += '|' + ArchiveParametersText(r);
  for (const std::string* letterhead : {&r.Letterhead1, &r.Letterhead2, &r.Letterhead3}) {
    out += '|';
    AppendEscaped(out, *letterhead);
  }
  out += r.Append ? "|1" : "|0";
  if (!r.ParameterArguments.empty()) {
    out += '|';
    for (std::size_t i = 0; i < r.ParameterArguments.size(); ++i) {
      if (i > 0) out += kItemSeparator;
      AppendEscaped(out, r.ParameterArguments[i]);
    }
  }
  AppendPages(out, r.Pages);
  return out;
}

std::string RecordText(const BarcodeCommand& r) {
  std::string out = Escaped(r.Destination, ":") + ":" + std::to_string(r.Page);
  for (int n : {r.Left, r.Top, r.Right, r.Bottom}) out += '\t' + std::to_string(n);
  out += "\t%" + Escaped(r.Variable, "%") + "%\t" + Escaped(r.Definition) + '\t' + Escaped(r.Value);
  return out;
}

bool ReadRecordText(std::string_view text, FormRunRecord& r) {
  const auto items = Split(text, "\t");
  std::string_view head = items[0];
  if (head.empty() || (head[0] != '0' && head[0] != '1')) return false;
  r.AllPages = head[0] == '1';
  head.remove_prefix(1);
  return TakeFormLanguage(head, r.Form, r.Language) && head.empty() && ReadPages(items, 1, r.Pages);
}

bool ReadRecordText(std::string_view text, EmailRecord& r) {
  const auto items = Split(text, "\t");
  std::string_view head = items[0];
  return TakeFormLanguage(head, r.Form, r.Language) && Assign(r.Recipients, head) && ReadPages(items, 1, r.Pages);
}

bool ReadRecordText(std::string_view text, FaxRecord& r) {
  const auto items = Split(text, "\t");
  if (items.size() < 4) return false;
  std::string_view head = items[0];
  return TakeFormLanguage(head, r.Form, r.Language) && Assign(r.Number, head) && Assign(r.Company, items[1]) &&
         Assign(r.Attention, items[2]) && Assign(r.Subject, items[3]) && ReadPages(items, 4, r.Pages);
}

bool ReadRecordText(std::string_view text, OverlayRecord& r) {
  const auto items = Split(text, "\t");
  std::string_view head = items[0];
  auto order = TakeCode(head, 4);
  if (!order) return false;
  auto number = Int(*order);
  if (!number) return false;
  r.Order = *number;
  return Assign(r.Overlay, head) && ReadPages(items, 1, r.Pages);
}

bool ReadRecordText(std::string_view text, AttachmentRecord& r) {
  const auto items = Split(text, "\t");
  return Assign(r.Path, items[0]) && ReadPages(items, 1, r.Pages);
}

bool ReadRecordText(std::string_view text, PrintRecord& r) {
  const auto items = Split(text, "\t");
  const auto fields = Split(items[0], "|");
  if (fields.size() != 5) return false;
  const auto entry = Split(fields[0], kRunSeparator);
  if (entry.size() != 2) return false;
  std::string_view head = entry[0];
  const auto run = Int(entry[1]);
  const auto copies = Int(fields[4]);
  std::string printer;
  if (!run || !copies || !TakeFormLanguage(head, r.Form, r.Language) || !Assign(printer, head)) return false;
  r.Printer = ReadPrinterEntry(printer);
  r.FormRun = *run;
  r.Copies = *copies;
  return Assign(r.Letterhead1, fields[1]) && Assign(r.Letterhead2, fields[2]) && Assign(r.Letterhead3, fields[3]) &&
         ReadPages(items, 1, r.Pages);
}

bool ReadRecordText(std::string_view text, ArchiveRecord& r) {
  const auto items = Split(text, "\t");
  const auto fields = Split(items[0], "|");
  if ((fields.size() != 7 && fields.size() != 8) || (fields[6] != "0" && fields[6] != "1")) return false;
  std::string_view head = fields[0];
  if (!TakeFormLanguage(head, r.Form, r.Language) || !Assign(r.Target, head) || !Assign(r.Program, fields[1]))
    return false;
  const auto parameters = Split(fields[2], kItemSeparator);
  r.Parameters.clear();
  r.ExtraDocument.reset();
  if (parameters.size() == 1) {
    if (!Assign(r.Parameters, parameters[0])) return false;
  } else if (parameters.size() == 3) {
    ExtraDocumentPrinting printing;
    const auto copies = Int(parameters[1]);
    if (!copies || !Assign(printing.Printer, parameters[0]) || !Assign(printing.Tray, parameters[2])) return false;
    printing.Copies = *copies;
    r.ExtraDocument = std::move(printing);
  } else {
    return false;
  }
  r.Append = fields[6] == "1";
  r.ParameterArguments.clear();
  if (fields.size() == 8)
    for (std::string_view argument : Split(fields[7], kItemSeparator))
      if (!Assign(r.ParameterArguments.emplace_back(), argument)) return false;
  return Assign(r.Letterhead1, fields[3]) && Assign(r.Letterhead2, fields[4]) && Assign(r.Letterhead3, fields[5]) &&
         ReadPages(items, 1, r.Pages);
}

bool ReadRecordText(std::string_view text, BarcodeCommand& r) {
  const auto items = Split(text, "\t");
  if (items.size() != 8) return false;
  const auto kindPage = Split(items[0], ":");
  if (kindPage.size() != 2 || !Assign(r.Destination, kindPage[0], ":")) return false;
  const auto page = Int(kindPage[1]);
  const auto left = Int(items[1]), top = Int(items[2]), right = Int(items[3]), bottom = Int(items[4]);
  if (!page || !left || !top || !right || !bottom) return false;
  r.Page = *page;
  r.Left = *left;
  r.Top = *top;
  r.Right = *right;
  r.Bottom = *bottom;
  const std::string_view variable = items[5];
  if (variable.size() < 2 || !variable.starts_with('%') || !variable.ends_with('%')) return false;
  return Assign(r.Variable, variable.substr(1, variable.size() - 2), "%") && Assign(r.Definition, items[6]) &&
         Assign(r.Value, items[7]);
}

}  // namespace zorv
