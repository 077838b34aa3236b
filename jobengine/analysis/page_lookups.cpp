#include "jobengine/analysis/page_lookups.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/job/lookup_query.h"
#include "core/job/sql_filler.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/analysis/command_classification.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Result columns whose values are commands, each enclosed in '%'.
constexpr std::string_view kCommandColumns =
    "%language%email%sms%fax%voice%delivery%efn%extra%extra1%extra2%extra3%extra4%extra5%extra6%extra7%extra8%"
    "extra9%%attach%attach1%attach2%attach3%attach4%attach5%attach6%attach7%attach8%attach9%%append%append1%%"
    "append2%%append3%%append4%%append5%%append6%%append7%%append8%%append9%%attachblob%attachblob1%%attachblob2%%"
    "attachblob3%%attachblob4%%attachblob5%%attachblob6%%attachblob7%%attachblob8%%attachblob9%%appendblob%"
    "appendblob1%%appendblob2%%appendblob3%%appendblob4%%appendblob5%%appendblob6%%appendblob7%%appendblob8%%"
    "appendblob9%";

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

std::string KeepNumberCharacters(std::string_view value) {
  std::string out;
  for (char c : value)
    if ((c >= '0' && c <= '9') || c == '(' || c == ')' || c == '+' || c == ';') out += c;
  return out;
}

int MarkerKind(const std::string& column) {
  auto numbered = [&](std::string_view base) {
    return column == base || (column.size() == base.size() + 1 && column.rfind(base, 0) == 0 &&
                              column.back() >= '1' && column.back() <= '9');
  };
  if (numbered("attach")) return 1;
  if (numbered("append")) return 2;
  return 0;
}

class PageLookup {
 public:
  PageLookup(Runtime& rt, int page, int slot) : rt_(rt), job_(rt.job), page_(page), slot_(slot) {}

  void Run(const std::string& query, const std::string& connection) {
    WriteLog(rt_, "process_sql page " + std::to_string(page_), LogDebug3);
    // The page's values are used up by this run; values the results store
    // for later are not looked up again on this page.
    std::vector<std::string> pending = TakePageValues();
    std::string filledQuery, filledConnection = connection;
    try {
      do {
        SqlValues values;
        RoundValues(pending, values);
        const SqlResolver resolve = JobSqlResolver(rt_, job_, job_.identity.JobOwnerLower, values);
        filledConnection = FillConnectionText(connection, resolve);
        const FilledSql sql = FillSql(query, resolve);
        filledQuery = sql.Display;
        PageLookupState& st = job_.pageLookups;
        if (sql.Key != st.LastQuery[slot_] || filledConnection != st.LastConnection) Query(sql, filledConnection);
        Apply();
      } while (std::any_of(pending.begin(), pending.end(), [](const std::string& v) { return !v.empty(); }));
    } catch (const std::exception& e) {
      WriteDatabaseError(rt_, rt_.job, e.what(), filledConnection, filledQuery, "4", std::to_string(page_));
    }
  }

 private:
  std::size_t Slots() const {
    return job_.VariableDefinitions.empty() ? 0
                                            : std::min<std::size_t>(kFormVariables, job_.VariableDefinitions.size() - 1);
  }

  std::vector<std::string> TakePageValues() {
    CapturedValueState& s = job_.captures;
    std::vector<std::string> pending(Slots() + 1);
    for (std::size_t n = 1; n < pending.size() && n < s.PageValueLists.size(); ++n)
      pending[n] = std::exchange(s.PageValueLists[n], std::string());
    return pending;
  }

  // Each variable's next value of the page, or its latest value.
  void RoundValues(std::vector<std::string>& pending, SqlValues& values) {
    const CapturedValueState& s = job_.captures;
    for (std::size_t n = 1; n < pending.size(); ++n) {
      const std::string latest = n < s.LatestValues.size() ? s.LatestValues[n] : std::string();
      if (latest.empty() && pending[n].empty()) continue;
      const std::string name = Trim(job_.VariableDefinitions[n].Name);
      if (name.empty()) continue;
      if (!pending[n].empty()) {
        const std::string value = SplitFirst(pending[n], "\xFF");
        WriteLog(rt_, "variable found " + name + "=" + value, LogDebug5);
        values.Set(name, value);
      } else {
        values.Set(name, latest);
      }
    }
  }

  void Query(const FilledSql& sql, const std::string& connection) {
    PageLookupState& st = job_.pageLookups;
    const bool reuse = connection == st.LastConnection && JobConnectionOpenFor(rt_.job, connection);
    if (!reuse) {
      WriteLog(rt_, "Connecting to " + MaskConnectionText(connection), LogDebug4);
      JobConnection(rt_.job, connection);
      WriteLog(rt_, "Connected to " + MaskConnectionText(connection), LogDebug4);
    }
    st.LastQuery[slot_] = sql.Key;
    st.LastConnection = connection;
    auto& pairs = st.ResultPairs[slot_];
    pairs.clear();
    WriteLog(rt_, "Query: " + sql.Display, LogDebug4);
    const db::DbResult result = RunJobStatement(rt_.job, connection, sql);
    if (result.columns.empty()) {
      WriteLog(rt_, "- Query does not return a result set", LogNormal);
      WriteLog(rt_, "- Database " + MaskConnectionText(CrLfToSpace(connection)), LogNormal);
      WriteLog(rt_, "- Query " + CrLfToSpace(sql.Display), LogNormal);
      return;
    }
    for (const auto& row : result.rows) {
      for (std::size_t c = 0; c < result.columns.size(); ++c) {
        const std::string name = ToLower(result.columns[c]);
        try {
          std::string value = ColumnValue(result, row, c, name);
          const std::string trimmed = Trim(value);
          if (!trimmed.empty() && static_cast<unsigned char>(value[0]) >= 32) {
            WriteLog(rt_, " [" + name + "]: " + value, LogDebug4);
            for (BarcodeCommand& b : job_.BarcodeCommandList) ReplaceAllExact(b.Value, "%" + name + "%", trimmed);
          }
          pairs.emplace_back(name, std::move(value));
        } catch (const std::exception& e) {
          WriteLog(rt_, "- Column " + name + ": " + e.what(), LogDebug4);
        }
      }
    }
  }

  std::string ColumnValue(const db::DbResult& result, const std::vector<db::DbValue>& row, std::size_t c,
                          const std::string& name) {
    const std::string value = row[c].value_or("");
    if (name == "sms" || name == "voice") return AppendAddressSuffix(KeepNumberCharacters(value), "@" + name);
    if (name == "fax") return KeepNumberCharacters(value);
    if (name == "delivery") return value.rfind("b1", 0) == 0 ? value : "b1" + value;
    const bool attach = name.find("attachblob") != std::string::npos;
    if (attach || name.find("appendblob") != std::string::npos) {
      SaveBlob(result, row, name, attach ? "attach" : "append", value);
      return c > 0 ? row[c - 1].value_or("") : std::string();
    }
    return value;
  }

  // The blob goes into the job's folder under the file-name part of its name
  // column ("attachblob1" takes "attach1"); a name that would leave the
  // folder is refused.
  void SaveBlob(const db::DbResult& result, const std::vector<db::DbValue>& row, const std::string& name,
                const std::string& base, const std::string& bytes) {
    const std::size_t at = name.find(base + "blob");
    const std::string digit = name.size() > at + 10 ? name.substr(at + 10, 1) : std::string();
    const std::string nameColumn = base + digit;
    std::string fileName;
    for (std::size_t i = 0; i < result.columns.size(); ++i)
      if (ToLower(result.columns[i]) == nameColumn) fileName = row[i].value_or("");
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string::npos) fileName.erase(0, slash + 1);
    if (Trim(fileName).empty() || fileName == "." || fileName.find("..") != std::string::npos)
      throw std::runtime_error("no usable file name in column " + nameColumn);
    const std::string path = job_.folders.PortTempFolder + "/" + fileName;
    if (!WriteWholeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
  }

  void Apply() {
    for (const auto& [name, value] : job_.pageLookups.ResultPairs[slot_]) {
      if (name.empty()) continue;
      if (kCommandColumns.find("%" + name + "%") != std::string_view::npos)
        ClassifyCommandValue(rt_, value, MarkerKind(name), true);
      for (std::size_t n = 1; n <= Slots(); ++n) {
        const VariableDefinition& def = job_.VariableDefinitions[n];
        if (def.Name.size() != name.size() || !EqualsIgnoreCase(def.Name, name)) continue;
        StoreCapturedValue(rt_, value, static_cast<int>(def.Colour & 255), static_cast<int>((def.Colour >> 8) & 255),
                           static_cast<int>((def.Colour >> 16) & 255), -1, -1, -1, -1, false, page_);
        break;
      }
    }
  }

  Runtime& rt_;
  JobState& job_;
  int page_;
  int slot_;
};

// The header of the document each form number names: form, table.
constexpr std::pair<std::string_view, std::string_view> kErpDocumentTables[] = {
    {"02", "OQUT"}, {"03", "ORDR"}, {"04", "ODLN"}, {"05", "OINV"}, {"06", "OPOR"}, {"10", "ORIN"}};

// The routing lines of one kind of contact (which lines, the contact table
// with its own names for the address columns, and how a line reaches it).
struct ErpRoutingContacts {
  std::string_view LineContact, Table, MailColumn, MobileColumn, NameColumn, Join;
};
constexpr ErpRoutingContacts kErpRoutingContacts[] = {
    {"> 0", "OCPR", "E_MailL", "Cellolar", "Name", " AND T1.CntctCode = T2.U_MVT_CONTACT"},
    {"= 0", "OCRD", "E_Mail", "Cellular", "CardName", ""},
    {"= -1", "OCPR", "E_MailL", "Cellolar", "Name", " AND T1.CntctCode = @cntctcode"},
};

std::string ErpLookupQueryText() {
  std::string q =
      "DECLARE @formno nvarchar(2), @doccode int, @docnum nvarchar(20), @cardcode nvarchar(15), @cntctcode int\n"
      "SET @formno = '%formnumber%'\n"
      "SET @docnum = ''\n"
      "SET @cardcode = ''\n"
      "SET @cntctcode = 0\n"
      "IF @formno IN ('02', '03', '04', '05', '06', '10') SET @docnum = '%docnum%'\n"
      "IF @formno IN ('07', '08', '09', '11') SET @cardcode = '%cardcode%'\n"
      "SET @doccode = CASE @formno WHEN '02' THEN 1 WHEN '03' THEN 2 WHEN '04' THEN 3 WHEN '05' THEN 4 WHEN '06' THEN 5\n"
      "  WHEN '07' THEN 6 WHEN '08' THEN 7 WHEN '09' THEN 8 WHEN '10' THEN 9 WHEN '11' THEN 10 END\n";
  for (const auto& [form, table] : kErpDocumentTables)
    q += "IF @formno = '" + std::string(form) + "' SELECT @cardcode = CardCode, @cntctcode = CntctCode FROM " +
         std::string(table) + " WITH (NOLOCK) WHERE DocNum = @docnum\n";
  bool first = true;
  for (const ErpRoutingContacts& c : kErpRoutingContacts) {
    if (!first) q += "\nUNION ALL\n";
    first = false;
    const std::string contact(c.LineContact), table(c.Table), mail(c.MailColumn), mobile(c.MobileColumn),
        name(c.NameColumn), join(c.Join);
    q += "SELECT T0.U_MVT_CardCode, T2.U_MVT_LANG AS [Language], T2.U_MVT_SENDTO AS Delivery,\n"
         "  CASE WHEN CHARINDEX('F', T2.U_MVT_SENDTO) > 0 THEN T1.Fax ELSE '' END AS Fax,\n"
         "  CASE WHEN CHARINDEX('E', T2.U_MVT_SENDTO) > 0 THEN T1." + mail + " ELSE '' END AS Email,\n"
         "  CASE WHEN CHARINDEX('S', T2.U_MVT_SENDTO) > 0 THEN T1." + mobile + " ELSE '' END AS SMS,\n"
         "  T1." + name + " AS [Sendto Contact]\n"
         "FROM [@MVT_LINES] T2 WITH (NOLOCK) INNER JOIN [@MVT_DATA] T0 WITH (NOLOCK) ON T2.Code = T0.Code\n"
         "  INNER JOIN " + table + " T1 WITH (NOLOCK) ON T1.CardCode = T0.U_MVT_CardCode" + join + "\n"
         "WHERE T2.U_MVT_CONTACT " + contact + " AND T2.U_MVT_DOCCODE = @doccode AND T0.U_MVT_CardCode = @cardcode";
  }
  return q;
}

}  // namespace

// The ERP routing query of the first brand mode (a T-SQL batch for the ERP's
// SQL Server): the routing lines of the document's business partner with
// the addresses of the contact each line names.
const std::string& ErpLookupQuery() {
  static const std::string query = ErpLookupQueryText();
  return query;
}

void ProcessSql(Runtime& rt, int page, int slot) {
  JobState& job = rt.job;
  if (slot == 0) {
    const long long form = ToIntDef(job.CurrentForm, 0);
    if (rt.brand.BrandMode != BrandKind::Erp || form < 2 || form > 25) return;
  }
  const std::string query =
      slot == 1 ? JoinedLines(rt.settings.lines(S::varquery_Lines)) : ErpLookupQuery();
  if (IsBlank(query)) return;
  PageLookup(rt, page, slot).Run(query, rt.settings.text(S::ConnectionString_Text));
}

std::string AppendAddressSuffix(std::string_view list, std::string_view suffix) {
  std::string rest(list), out;
  while (!rest.empty()) out += SplitFirst(rest, ";") + std::string(suffix) + ";";
  if (out.size() > 1) out.pop_back();
  return out;
}

}  // namespace zorv
