/*
 * Loads and saves the company table and keeps its keys and values in two forms: rows for saving,
 * and a pair of lists for use as placeholders. LoadCompany first settles which company is current,
 * then reads the XML form unless storage is Ini, and falls back to the text file when there is no
 * readable XML table. TableLoadKey decides whether a load is needed at all, and the command table
 * uses the same key.
 */
#include "core/tables/company_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/tables/configuration_xml.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool IsJobProcess(const JobState& job) { return !job.identity.UserName.empty(); }

// TAB and line breaks cannot be stored inside a column of the text form.
std::string Column(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

// The two lists run in parallel: the value of key i is at index i, so both must grow together. A
// repeated key is added again, not merged.
void AddVariable(CompanyTable& t, const std::string& key, const std::string& value) {
  t.CompanyKeyList.push_back(key);
  t.CompanyValueList.push_back(value);
}

bool LoadCompanyXml(Process& rt, std::string& problem) {
  CompanyTable& t = rt.company;
  std::optional<std::vector<ConfigurationItem>> items;
  try {
    items = LoadTableXml(rt, CompanyFile(rt, true));
  } catch (const std::exception& e) {
    problem = e.what();
    return false;
  }
  if (!items) return false;
  for (const auto& item : *items) {
    // The test looks at the first field whatever its name; items saved by SaveCompanyTable have
    // Key there, so rows with a blank key are left out.
    if (item.empty() || Trim(item.front().second).empty()) continue;
    CompanyRow row;
    for (const auto& [name, value] : item) {
      if (EqualsIgnoreCase(name, "Key")) row.Key = value;
      else if (EqualsIgnoreCase(name, "Value")) row.Value = value;
      else problem = "Field '" + name + "' not found";
    }
    AddVariable(t, row.Key, row.Value);
    if (!rt.Parameters.empty()) WriteLog(rt, "[" + row.Key + "]=" + row.Value, LogDebug4);
    t.Rows.push_back(std::move(row));
  }
  // Reached only when an XML table exists but gave no rows; without one the function has already
  // returned false and the text file is read instead.
  if (t.Rows.empty()) {
    // A company without keys starts from the seed file of the data root.
    std::ifstream seed(JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvData), "fields.txt"), std::ios::binary);
    std::string line;
    while (std::getline(seed, line)) {
      line = Trim(StoredTextToUtf8(line));
      if (line.empty()) continue;
      std::string rest = line;
      std::string key = SplitFirst(rest, "\t");
      std::string afterKey = rest;
      std::string value = SplitFirst(rest, "\t");
      t.Rows.push_back({key, value});
      AddVariable(t, key, afterKey);
    }
  }
  return true;
}

}  // namespace

// Company "Main" with data set "A" gives "FXYMain|A". The result is never empty, so a table whose
// LoadKey is empty is always loaded.
std::string TableLoadKey(const Process& rt) {
  // The data set belongs to the key: each data set has its own tables.
  return "FXY" + rt.settings.text(S::CompanyBase_Text) + "|" + rt.DataSetFolder;
}

std::string CompanyFile(const Process& rt, bool xml) {
  return JoinPath(JoinPath(rt.folders.DataRoot, rt.DataSetFolder),
                  rt.brand.FilePrefix + (xml ? "company.xml" : "company.txt"));
}

Outcome LoadCompany(Process& rt, const JobState& job) {
  Settings& s = rt.settings;
  // Must come before TableLoadKey, which contains the company name; in database mode the name also
  // selects the stored table. With no company set, the first of the list is taken.
  if (s.text(S::CompanyBase_Text).empty()) {
    const std::vector<std::string> items = s.lines(S::CompanyBase_Items);
    if (!items.empty()) s.set(S::CompanyBase_Text, items.front());
  }
  CompanyTable& t = rt.company;
  const std::string key = TableLoadKey(rt);
  if (key == t.LoadKey) return {};
  t.LoadKey = key;
  if (IsJobProcess(job)) WriteLog(rt, "loadcompany('" + s.text(S::CompanyBase_Text) + "')", LogDebug4);
  std::string problem;
  t.Rows.clear();
  t.CompanyKeyList.clear();
  t.CompanyValueList.clear();
  if (rt.Storage != StorageMode::Ini && LoadCompanyXml(rt, problem)) return Outcome{problem};

  std::ifstream in(CompanyFile(rt, false), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::string rest = StoredTextToUtf8(line);
    CompanyRow row;
    row.Key = Trim(SplitFirst(rest, "\t"));
    // The value ends at the next tab; further columns of the line are ignored.
    row.Value = SplitFirst(rest, "\t");
    // The text form offers its keys as placeholders too, as the XML form does.
    AddVariable(t, row.Key, row.Value);
    t.Rows.push_back(std::move(row));
  }
  return Outcome{problem};
}

Outcome SaveCompanyTable(Process& rt) {
  const CompanyTable& t = rt.company;
  if (rt.Storage != StorageMode::Ini) {
    std::vector<ConfigurationItem> items;
    // Key goes first because loading judges an item by its first field. Only the rows are saved,
    // so a change made just in the two lists would be lost.
    for (const CompanyRow& row : t.Rows) items.push_back({{"Key", row.Key}, {"Value", row.Value}});
    return SaveTableXml(rt, CompanyFile(rt, true), items);
  }
  std::ofstream out(CompanyFile(rt, false), std::ios::binary | std::ios::trunc);
  for (const CompanyRow& row : t.Rows) out << Column(Trim(row.Key)) << "\t" << Column(row.Value) << "\r\n";
  if (!out) return Outcome::Failed("Cannot write " + CompanyFile(rt, false));
  return {};
}

}  // namespace zorv
