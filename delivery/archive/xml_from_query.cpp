#include "delivery/archive/xml_from_query.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "core/log/job_log.h"
#include "core/job/lookup_query.h"
#include "core/path_map.h"
#include "core/job/sql_filler.h"
#include "core/job/variable_engine.h"
#include "delivery/database/query_records.h"
#include "jobengine/paths/file_masks.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

struct TemplateLine {
  std::string Form;     // as the template has it
  std::string Current;  // being filled
  std::vector<std::string> Copies;
  void Keep(const std::string& line) {
    if (std::find(Copies.begin(), Copies.end(), line) == Copies.end()) Copies.push_back(line);
  }
};

// An element's value and end tag stay on the line of its start tag.
std::vector<TemplateLine> CutIntoLines(std::string_view text) {
  std::vector<TemplateLine> lines;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open);
    const std::string before(text.substr(at, open - at));
    std::string tag(text.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open + 1));
    at = close == std::string_view::npos ? text.size() : close + 1;
    tag.erase(std::remove_if(tag.begin(), tag.end(), [](char c) { return c == '\r' || c == '\n'; }), tag.end());
    if (tag.empty()) continue;
    if (!IsBlank(before) && !lines.empty()) {
      lines.back().Form += before + tag;
    } else {
      lines.push_back({before + tag, "", {}});
    }
  }
  for (TemplateLine& l : lines) l.Current = l.Form;
  return lines;
}

// Every "%column%" (any case), with an optional "(from,to)" behind it for a
// part of the value; a modifier that makes no part stops the replacement.
bool FillPlaceholder(std::string& line, const std::string& reference, const std::string& value) {
  bool replaced = false;
  std::size_t pos = 0;
  while ((pos = FindIgnoreCase(line, reference, pos)) != std::string::npos) {
    std::size_t end = pos + reference.size();
    std::string part = value;
    if (end < line.size() && line[end] == '(') {
      const std::size_t close = line.find(')', end);
      if (close != std::string::npos && close - end <= 8) {
        std::string inside = line.substr(end + 1, close - end - 1);
        const long long from = ToIntDef(SplitAtComma(inside), 0);
        const long long to = ToIntDef(inside, 0);
        if (to < from || from == 0) return replaced;
        part = CharRange(value, from, to);
        end = close + 1;
      }
    }
    const std::string escaped = EscapeXmlText(part);
    line.replace(pos, end - pos, escaped);
    pos += escaped.size();
    replaced = true;
  }
  return replaced;
}

std::string WithoutLastFour(const std::string& path) { return path.size() > 4 ? path.substr(0, path.size() - 4) : path; }

bool EndsWithXml(const std::string& text) {
  return text.size() >= 6 && EqualsIgnoreCase(text.substr(text.size() - 4), ".xml");
}

// An output named by the parameters stays in the target's folder.
std::string OutputFile(const std::string& target, const std::string& parameters) {
  if (!EndsWithXml(parameters)) return WithoutLastFour(target) + ".xml";
  const std::string folder = fs::path(target).parent_path().string();
  const std::string name = NativePath(parameters);
  if (name.empty() || name.front() != '/')
    if (auto inside = ConfinedPath(folder, name)) return *inside;
  if (IsInsideFolder(folder, name)) return name;
  return JoinPath(folder, ConfinedComponent(fs::path(name).filename().string()));
}

void WriteSavedRow(const Process& rt, JobState& job, const std::string& target) {
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordXmlSaved), SystemDateTimeText(std::chrono::system_clock::now()),
                         id.UserName, job.CurrentForm + "/" + job.CurrentLanguage, WithoutLastFour(target) + ".xml",
                         std::to_string(job.DocumentPageCount), id.JobDescription, "", "Saved", id.MachineName}),
           LogRecord);
}

}  // namespace

std::string FillXmlTemplate(const Process& rt, JobState& job, std::string_view templateText,
                            const QueryRecords& records, const std::string& pdfPath) {
  std::string hex;
  if (ContainsIgnoreCase(templateText, "%pdf%") || ContainsIgnoreCase(templateText, "%xpdf%")) {
    FileToHexString(rt, job, pdfPath);
    hex = job.FileHexText;
  }
  std::vector<TemplateLine> lines = CutIntoLines(templateText);
  for (const auto& row : records.Rows) {
    for (std::size_t c = 0; c < records.Columns.size() && c < row.size(); ++c) {
      if (records.Columns[c].empty()) continue;
      const std::string reference = "%" + records.Columns[c] + "%";
      for (TemplateLine& line : lines) {
        if (FillPlaceholder(line.Current, reference, row[c])) continue;
        const bool selfClosing = line.Current.size() >= 2 && line.Current.compare(line.Current.size() - 2, 2, "/>") == 0;
        if (!selfClosing || !ContainsIgnoreCase(line.Form, reference)) continue;
        line.Keep(line.Current);
        line.Current = line.Form;
        FillPlaceholder(line.Current, reference, row[c]);
      }
    }
  }
  std::string out;
  for (TemplateLine& line : lines) {
    line.Keep(line.Current);
    for (const std::string& copy : line.Copies) out += copy + "\r\n";
  }
  // The job's variables: their values are text of the document, escaped.
  static const SqlValues kNone;
  out = FillTextPlaceholders(out, JobSqlResolver(rt, job, job.identity.JobOwnerLower, kNone),
                             [](const SqlValue& v, std::string_view) { return EscapeXmlText(v.Value); });
  ReplaceAllExact(out, "\r\n\r\n", "\r\n");
  ReplaceAllIgnoreCase(out, "%pdf%", EscapeXmlText(pdfPath));
  ReplaceAllIgnoreCase(out, "%xpdf%", hex);
  return out;
}

bool CreateXmlFromQuery(const Process& rt, JobState& job, const std::string& documentPath,
                        const std::string& xmlTemplate, const std::string& sqlFile, const std::string& parametersIn,
                        const std::string& mode) {
  const std::string templateFile = LocalPath(rt, xmlTemplate);
  if (!FileExists(templateFile)) {
    WriteLog(rt, "createxml XML filename " + xmlTemplate + " does not exist!", LogNormal);
    return false;
  }
  const std::string target = LocalPath(rt, documentPath);
  std::string connection = rt.settings.text(S::ConnectionString_Text);
  std::string shown;
  bool result = true;
  try {
    const std::string parameters = ApplyVariables(rt, job, parametersIn, job.identity.JobOwnerLower);
    const std::string sqlPath = LocalPath(rt, sqlFile);
    std::string sql;
    if (FileExists(sqlPath)) {
      sql = ReadWholeFile(sqlPath).value_or("");
    } else {
      const auto lines = rt.settings.lines(S::varquery_Lines);
      for (std::size_t i = 0; i < lines.size(); ++i) sql += (i ? "\r\n" : "") + lines[i];
    }
    shown = sql;
    if (!IsBlank(sql)) {
      connection = DeliveryConnectionText(rt, job);
      SqlValues values;
      values.SetAfter("params", parameters);
      values.SetAfter("docnum", parameters);
      const FilledSql filled =
          FillSql(CloseParamsPlaceholders(sql), JobSqlResolver(rt, job, job.identity.JobOwnerLower, values));
      shown = filled.Display;
      if (!FillQueryRecordBuffer(rt, job, filled, connection, QueryRowRules::XmlDocument, LogNormal)) result = false;
    }
    const std::string output = OutputFile(target, LocalPath(rt, parameters));
    const std::string templateText = ReadWholeFile(templateFile).value_or("");
    if (!WriteWholeFile(output, FillXmlTemplate(rt, job, templateText, QueryRecordBuffer(rt, job), target)))
      throw std::runtime_error("Cannot write " + output);
    const std::string schema = WithoutLastFour(templateFile) + ".xsd";
    if (FileExists(schema) && !CopyFileOver(schema, WithoutLastFour(output) + ".xsd"))
      throw std::runtime_error("Cannot copy " + schema);
  } catch (const std::exception& e) {
    WriteDatabaseError(rt, job, e.what(), connection, shown, "1", "-");
    return false;
  }
  if (mode == "log") WriteSavedRow(rt, job, target);
  return result;
}

}  // namespace zorv
