#include "delivery/archive/xml_form_export.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/files/path_rules.h"
#include "common/files/temporary_files.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"
#include "delivery/archive/ubl_invoice_template.h"
#include "delivery/archive/xls_export.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/normalise_date.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCrLf = "\r\n";
constexpr char kJoin = '\xFD';

std::string JoinNames(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : std::string(separator)) + name;
  return out;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(std::clamp(n, 0, 33)), ' '); }

enum class Role { None, Header, Item };

// The export table: column c holds the texts of slot c + 1; row 0 the names.
struct ExportTable {
  std::vector<Role> Roles;                     // per column
  std::vector<std::string> Names;              // per column, as the form names the variable
  std::vector<std::vector<std::string>> Rows;  // Rows[r][c]

  std::size_t columns() const { return Roles.size(); }

  // A new last row: header columns carried from the last row (empty when it
  // is row 0), the column's new value, every other cell empty.
  void AppendRow(std::size_t column, const std::string& value) {
    std::vector<std::string> row(columns());
    if (Rows.size() > 1)
      for (std::size_t c = 0; c < columns(); ++c)
        if (Roles[c] == Role::Header) row[c] = Rows.back()[c];
    row[column] = value;
    Rows.push_back(std::move(row));
  }
};

ExportTable BuildTableHead(const JobState& job) {
  ExportTable t;
  t.Roles.assign(kFormVariables, Role::None);
  t.Names.assign(kFormVariables, "");
  std::vector<std::string> head(kFormVariables);
  for (int slot = 1; slot <= kFormVariables && slot < static_cast<int>(job.VariableDefinitions.size()); ++slot) {
    const VariableDefinition& v = job.VariableDefinitions[static_cast<std::size_t>(slot)];
    const std::size_t c = static_cast<std::size_t>(slot - 1);
    t.Names[c] = v.Name;
    if (!v.Xml) continue;
    t.Roles[c] = v.XmlHeader ? Role::Header : Role::Item;
    head[c] = v.Name;
  }
  t.Rows.push_back(std::move(head));
  return t;
}

std::vector<std::string> MandatoryFields(const JobState& job, const ExportTable& t) {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < t.columns(); ++c) {
    if (t.Roles[c] != Role::Item || job.VariableDefinitions[c + 1].Type == VariableType::None) continue;
    std::string name = t.Names[c];
    ReplaceAllExact(name, " ", "_");
    names.push_back(name);
  }
  return names;
}

// The slot TAB value TAB pairs of a page's line.
std::vector<std::pair<std::size_t, std::string>> PagePairs(const std::string& line) {
  std::vector<std::pair<std::size_t, std::string>> pairs;
  std::string rest = line;
  while (!rest.empty()) {
    const std::string slot = SplitFirst(rest, "\t");
    const std::string value = SplitFirst(rest, "\t");
    const long long n = ToIntDef(Trim(slot), 0);
    if (n >= 1 && n <= kFormVariables) pairs.emplace_back(static_cast<std::size_t>(n - 1), value);
  }
  return pairs;
}

void AddPage(ExportTable& t, const std::string& line) {
  const auto pairs = PagePairs(line);
  for (const auto& [c, value] : pairs) {
    if (t.Roles[c] != Role::Header) continue;
    const std::string& current = t.Rows.back()[c];
    if (!current.empty() && current != value) t.AppendRow(c, value);
    else t.Rows.back()[c] = value;
  }
  for (const auto& [c, value] : pairs) {
    if (t.Roles[c] != Role::Item) continue;
    bool taken = false;
    for (std::size_t k = c; k < t.columns() && !taken; ++k) taken = !t.Rows.back()[k].empty();
    if (taken) t.AppendRow(c, value);
    else t.Rows.back()[c] = value;
  }
}

std::vector<int> PagesOf(std::string_view pageList) {
  std::vector<int> pages;
  std::string rest(pageList);
  while (!rest.empty()) {
    const std::string field = SplitFirst(rest, "\t");
    const long long page = ToIntDef(Trim(field), -1);
    if (page < 1) throw std::runtime_error("Page list entry is no page number: \"" + field + "\"");
    pages.push_back(static_cast<int>(page));
  }
  return pages;
}

std::string DataSetFile(const Process& rt, const std::string& name) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder), name);
}

std::string ReadRequired(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) throw std::runtime_error("Cannot read " + path);
  return *text;
}

bool ClientSchema(const Process& rt) { return rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2; }

std::string Charset(const Process& rt) {
  std::string table = rt.settings.text(S::CharacterTable_Text);
  const std::string first = ToUpper(Trim(SplitFirst(table, " ")));
  return first.empty() ? "UTF-8" : first;
}

// Values that the settings give a header variable when the document left it empty.
std::string VendorValue(const Process& rt, const std::string& lowerName) {
  const Settings& s = rt.settings;
  if (lowerName == "vendorabn") return s.text(S::BilvaneVendorABN_Text);
  if (lowerName == "vendorduns") return s.text(S::BilvaneVendorDUNS_Text);
  if (lowerName == "vendorcibn") return s.text(S::BilvaneVendorCIBN_Text);
  if (lowerName == "vendorabnbranch") return s.text(S::BilvaneVendorABNBranch_Text);
  if (lowerName == "dateformat") return s.text(S::DateFormat_Text);
  if (lowerName == "vendorcompanyname") return s.text(S::BilvaneVendorCompanyName_Text);
  if (lowerName == "vendorcontact") return s.text(S::BilvaneVendorContactName_Text);
  if (lowerName == "vendoraddress") {
    std::string value = s.text(S::BilvaneVendorAddress1_Text);
    for (const std::string& part : {s.text(S::BilvaneVendorAddress2_Text), s.text(S::BilvaneVendorSuburb_Text),
                                    s.text(S::BilvaneVendorState_Text), s.text(S::BilvaneVendorPostcode_Text)})
      if (!part.empty()) value += kJoin + part;
    return value;
  }
  return {};
}

std::string HeaderValue(const Process& rt, const JobState& job, const std::string& name, std::string value) {
  const std::string lower = ToLower(name);
  if (lower == "documentpages") value = std::to_string(job.ExportDocumentPages);
  else if (lower == "attachmentcount") value = std::to_string(job.ExportAttachmentCount);
  else if (lower == "attachmentpages") value = std::to_string(job.ExportAttachmentPages);
  if (value.empty()) value = VendorValue(rt, lower);
  for (const char* joiner : {"\xFD\xFA", "\xFD\xFB", "\xFD\xFC"}) ReplaceAllExact(value, joiner, " ");
  return value;
}

// Text that becomes element content: bytes that are no UTF-8 (the separator
// bytes of repeated captures) are shown as "\xHH" so the file stays XML.
std::string ElementText(std::string_view value) { return EscapeXmlText(EscapeInvalidUtf8(value)); }

std::string Lines(std::string_view text, std::size_t count, std::string* rest) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = text.find(kCrLf, at);
    if (end == std::string_view::npos) {
      at = text.size();
      break;
    }
    at = end + kCrLf.size();
  }
  if (rest) *rest = std::string(text.substr(at));
  return std::string(text.substr(0, at));
}

std::string WithoutLastFour(const std::string& path) { return path.size() > 4 ? path.substr(0, path.size() - 4) : path; }

// Written beside the target and renamed over it when complete.
void WriteExportFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  RemoveStaleTemporaries(path);
  if (!WriteWholeFile(path, bytes)) throw std::runtime_error("Cannot write " + path);
}

void WriteTxtExport(const Process& rt, const ExportTable& t, const std::string& exportFile) {
  const std::string file = WithoutLastFour(exportFile) + ".txt";
  const bool noHeader = ToUpper(Trim(rt.settings.text(S::XMLEmailTemplateTag_Text))) == "NO HEADER";
  std::string out;
  for (std::size_t r = noHeader ? 1 : 0; r < t.Rows.size(); ++r) {
    for (std::size_t c = 0; c < t.columns(); ++c)
      if (!t.Rows[0][c].empty()) out += t.Rows[r][c] + "\t";
    out += kCrLf;
  }
  WriteExportFile(file, out);
  WriteExportFile(WithoutLastFour(exportFile) + ".xlt", out);
}

}  // namespace

std::string SanitizeXmlTagName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 1);
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool kept = c == '.' || c == ':' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                      (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xFE);
    out += kept ? ch : '_';
  }
  ReplaceAllExact(out, "____", "_");
  ReplaceAllExact(out, "___", "_");
  ReplaceAllExact(out, "__", "_");
  if (!out.empty() && ((out[0] >= '0' && out[0] <= '9') || out[0] == '.')) out.insert(out.begin(), '_');
  return out;
}

std::string ClientInvoiceElement(const Process& rt, std::string_view name, std::string_view value, int indent) {
  const std::string tag = SanitizeXmlTagName(name);
  const std::size_t colon = tag.find(':');
  const std::string last = colon == std::string::npos ? tag : tag.substr(colon + 1);
  std::string v(value);
  const std::string upper = ToUpper(last);
  if (upper.size() > 3 && upper.find("DATE") == upper.size() - 4)
    v = NormaliseDate(v, rt.settings.text(S::DefaultDateSequence_Text));
  const std::string pad = Blanks(indent);
  if (colon == std::string::npos) return pad + "<inv:" + tag + ">" + v + "</inv:" + tag + ">";
  const std::string prefix = tag.substr(0, colon);
  const std::string inner = Blanks(indent + 2);
  return pad + "<inv:" + prefix + ">\r\n" + inner + "<inv:Name>" + last + "</inv:Name>\r\n" + inner + "<inv:Value>" + v +
         "</inv:Value>\r\n" + pad + "</inv:" + prefix + ">";
}

std::string StripCarriageReturns(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r') c = ' ';
  return out;
}

std::string XmlElementLine(std::string_view element, std::string_view value) {
  const std::string v = Trim(EscapeXmlText(value));
  const std::string tag(element);
  if (v.empty()) return "      <" + tag + "/>\r\n";
  return "      <" + tag + ">" + v + "</" + tag + ">\r\n";
}

void ProcessXmlForm(Runtime& rt, const std::string& exportFile, const std::string& form, const std::string& language,
                    const std::string& pageList, const std::string& extraExports, bool fillTemplate) {
  JobState& job = rt.job;
  WriteLog(rt, "Process XML Form: " + form + " Language " + language, LogDebug3);
  ReadForm(rt, static_cast<int>(ToIntDef(form, 1)), language, 1);

  ExportTable table = BuildTableHead(job);
  const std::vector<std::string> mandatory = MandatoryFields(job, table);
  if (!mandatory.empty()) WriteLog(rt, "Mandatory fields: " + JoinNames(mandatory, ", "), LogDebug3);
  for (int page : PagesOf(pageList)) {
    if (page > static_cast<int>(job.lists.PageVariableValues.size()))
      throw std::runtime_error("No captured values for page " + std::to_string(page));
    AddPage(table, job.lists.PageVariableValues[static_cast<std::size_t>(page - 1)]);
  }

  const bool client = ClientSchema(rt);
  const std::string formTag = SanitizeXmlTagName(rt.settings.text(S::Form_Text));
  const std::string number = PadLeft(std::to_string(ToIntDef(form, 1)), 2, '0');
  std::string out;
  if (const std::string header = DataSetFile(rt, "Header" + number + ".txt"); FileExists(header))
    out = ReadRequired(header);
  else if (client)
    out = "<inv:" + formTag + " xmlns:inv=\"" + std::string(kClientInvoiceNamespace) + "\">\r\n";
  else
    out = "<?xml version=\"1.0\" encoding=\"" + Charset(rt) + "\"?>\r\n<" + formTag + ">\r\n";

  std::string header, lastWrittenHeader;
  bool anyItem = false;
  for (std::size_t r = 1; r < table.Rows.size(); ++r) {
    header.clear();
    std::string items;
    for (std::size_t c = 0; c < table.columns(); ++c) {
      const std::string& cell = table.Rows[r][c];
      const std::string& name = table.Names[c];
      if (table.Roles[c] == Role::Header) {
        std::string value = HeaderValue(rt, rt.job, name, cell);
        std::size_t start = 0;
        for (;;) {
          const std::size_t end = value.find(kJoin, start);
          const std::string part = ElementText(value.substr(start, end == std::string::npos ? end : end - start));
          const std::string line = client ? ClientInvoiceElement(rt, name, part, 4) + "\r\n"
                                          : "    <" + SanitizeXmlTagName(name) + ">" + part + "</" +
                                                SanitizeXmlTagName(name) + ">\r\n";
          if (header.find(line) == std::string::npos) header += line;
          if (end == std::string::npos) break;
          start = end + 1;
        }
      } else if (!cell.empty()) {
        if (client) {
          const std::string element = ClientInvoiceElement(rt, name, ElementText(cell), 4);
          items += element + "\r\n";
          WriteLog(rt, element + " y=" + std::to_string(r) + " x=" + std::to_string(c), LogDebug3);
        } else {
          const std::string tag = SanitizeXmlTagName(name);
          items += "      <" + tag + ">" + ElementText(cell) + "</" + tag + ">\r\n";
        }
        anyItem = true;
      }
    }
    if (rt.brand.BrandMode != BrandKind::Invoice && !items.empty() && header != lastWrittenHeader) {
      out += header;
      lastWrittenHeader = header;
    }
    if (Trim(items).empty()) continue;
    if (client) {
      out += "    <inv:InvoiceLine>\r\n" + items + "    </inv:InvoiceLine>\r\n";
      continue;
    }
    const std::string lowerItems = ToLower(items);
    bool complete = true;
    for (const std::string& field : mandatory) {
      if (lowerItems.find("<" + ToLower(SanitizeXmlTagName(field)) + ">") != std::string::npos) continue;
      WriteLog(rt, "Skip item because of missing field " + field, LogDebug4);
      WriteLog(rt, "<item>=" + StripCarriageReturns(items), LogDebug4);
      complete = false;
      break;
    }
    if (complete) out += "    <item>\r\n" + items + "    </item>\r\n";
  }
  if (rt.brand.BrandMode == BrandKind::Invoice) {
    std::string rest;
    const std::string head = Lines(out, client ? 1 : 2, &rest);
    out = head + header + rest;
  } else if (!anyItem) {
    out += header;
  }

  if (const std::string footer = DataSetFile(rt, "Footer" + number + ".txt"); FileExists(footer))
    out += ReadRequired(footer) + "\r\n";
  else if (client)
    out += "</inv:" + formTag + ">\r\n";
  else
    out += "</" + formTag + ">\r\n";

  if (!client && Charset(rt) != "UTF-8" && Charset(rt) != "UTF8") out = Utf8ToCp1252(out);
  WriteExportFile(exportFile, out);
  WriteLog(rt, "XML file created : " + exportFile, LogDebug3);

  if (fillTemplate) {
    std::string templateFile =
        ApplyVariables(rt, rt.job, StripDoubleQuotes(rt.settings.text(S::XMLEmailTemplate_Text)), job.identity.JobOwnerLower);
    templateFile = LocalPath(rt, templateFile);
    if (!Trim(templateFile).empty() && FileExists(templateFile))
      FillUblTemplate(rt, exportFile, templateFile, rt.settings.text(S::XMLEmailTemplateTag_Text),
                      rt.settings.text(S::DefaultDateSequence_Text), exportFile);
  }
  if (!extraExports.empty()) {
    WriteXlsExport(rt, table.Rows, exportFile);
    WriteTxtExport(rt, table, exportFile);
  }
}

}  // namespace zorv
