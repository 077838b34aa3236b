// The ERP user query of the first brand mode: the user's ERP columns become
// placeholders, or the list of every ERP user fills the console's list.
#include <algorithm>

#include "common/text/text_helpers.h"
#include "core/job/lookup_query.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"

namespace zorv {
namespace {

constexpr std::string_view kSapUserMark = "\x01sapuser\x01";

std::string WithCrLf(std::string value) {
  ReplaceAllExact(value, "\r\n", "\n");
  ReplaceAllExact(value, "\r", "\n");
  ReplaceAllExact(value, "\n", "\r\n");
  return value;
}

}  // namespace

Outcome LookupErpUser(Process& rt, JobState& job, bool listFlag) {
  if (rt.brand.BrandMode != BrandKind::Erp) return {};
  const std::vector<std::string> lines = rt.settings.lines(S::UserQueryLines_Lines);
  std::string statement;
  for (std::size_t i = 0; i < lines.size(); ++i) statement += (i ? "\r\n" : "") + lines[i];
  {
    std::string flat = statement;
    ReplaceAllExact(flat, "\r", " ");
    ReplaceAllExact(flat, "\n", " ");
    if (Trim(flat).empty()) return {};
  }
  std::string connection = rt.settings.text(S::ConnectionString_Text);
  ReplaceAllIgnoreCase(statement, "%sapuser%", kSapUserMark);

  // Captured form values: inside the statement every quote is doubled so
  // that a value cannot end the literal it stands in.
  const std::size_t slots = std::min<std::size_t>(199, job.VariableDefinitions.empty() ? 0 : job.VariableDefinitions.size() - 1);
  if (job.CapturedVariables.size() < slots + 1) job.CapturedVariables.resize(slots + 1);
  for (std::size_t n = 1; n <= slots; ++n) {
    const VariableDefinition& def = job.VariableDefinitions[n];
    std::string& captured = job.CapturedVariables[n];
    if (Trim(captured).empty() &&
        (Trim(def.DefaultValue).empty() || def.DefaultValue.find('?') != std::string::npos))
      continue;
    if (Trim(captured).empty()) captured = Trim(def.DefaultValue);
    const std::string reference = "%" + def.Name + "%";
    ReplaceAllIgnoreCase(statement, reference, QuoteSql(captured));
    ReplaceAllIgnoreCase(connection, reference, captured);
  }

  VariableOptions sql;
  sql.QuoteValuesForSql = true;
  statement = ApplyVariables(rt, job, statement, job.identity.JobOwnerLower, sql);
  connection = ApplyVariables(rt, job, connection, job.identity.JobOwnerLower);

  UsersTable& t = rt.users;
  if (listFlag) {
    std::size_t where = FindIgnoreCase(statement, "WHERE ");
    if (where != std::string::npos) statement.erase(where);
    ReplaceAllExact(statement, kSapUserMark, "%sapuser%");
  } else {
    const std::string domain = t.Current < t.Rows.size() ? t.Rows[t.Current].Domain : std::string();
    ReplaceAllExact(statement, kSapUserMark, QuoteSql(domain));
  }

  std::string error;
  auto result = RunLookupQuery(job, connection, statement, {}, error);
  t.ErpConnectionString = connection;
  if (!result) {
    return Outcome::Failed(error);
  }
  if (listFlag) {
    t.SAPUserCombo.clear();
    auto col = std::find_if(result->Columns.begin(), result->Columns.end(),
                            [](const std::string& c) { return EqualsIgnoreCase(c, "USER_CODE"); });
    if (col == result->Columns.end()) return {};
    const std::size_t index = static_cast<std::size_t>(col - result->Columns.begin());
    for (const auto& row : result->Rows)
      if (index < row.size()) t.SAPUserCombo.push_back(row[index].value_or(""));
    return {};
  }
  t.ErpQueryColumnList.clear();
  t.ErpQueryValueList.clear();
  if (result->Rows.empty()) return {};
  const auto& row = result->Rows.front();
  for (std::size_t i = 0; i < result->Columns.size(); ++i) {
    t.ErpQueryColumnList.push_back(ToLower(result->Columns[i]));
    t.ErpQueryValueList.push_back(i < row.size() ? WithCrLf(row[i].value_or("")) : std::string());
  }
  return {};
}

}  // namespace zorv
