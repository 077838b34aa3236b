#include "viewer/erp_mail_tables.h"

#include "common/text/text_helpers.h"

namespace zorv {

ErpMailTables::ErpMailTables(db::Connection& c) : c_(c), sqlServer_(c.dialect() == db::Dialect::SqlServer) {}

std::string ErpMailTables::Table(const char* name) const {
  return sqlServer_ ? std::string("[dbo].[") + name + "]" : std::string("dbo.") + name;
}

std::string ErpMailTables::Columns(std::initializer_list<const char*> names) const {
  std::string out;
  for (const char* name : names) {
    if (!out.empty()) out += ",";
    out += sqlServer_ ? std::string("[") + name + "]" : std::string(name);
  }
  return "(" + out + ")";
}

std::optional<ErpContact> ErpMailTables::ContactByEmail(const std::string& email) {
  // The contact person's row first: it names the person, the partner's only the firm.
  const std::string top = sqlServer_ ? "SELECT TOP 1 " : "SELECT ";
  const std::string limit = sqlServer_ ? "" : " LIMIT 1";
  db::DbResult r = c_.query(top + "T0.CardCode, T0.CntctCode FROM " + Table("OCPR") + " T0 WHERE T0.E_MailL = ?" + limit,
                            {email});
  if (r.rows.empty())
    r = c_.query(top + "T0.CardCode, 0 FROM " + Table("OCRD") + " T0 WHERE T0.E_Mail = ?" + limit, {email});
  if (r.rows.empty() || r.rows.front().size() < 2) return std::nullopt;
  ErpContact contact;
  contact.CardCode = r.rows.front()[0].value_or("");
  contact.CntctCode = std::atoll(r.rows.front()[1].value_or("0").c_str());
  return contact;
}

std::string ErpMailTables::UserIdByEmail(const std::string& email) {
  const db::DbResult r = c_.query("SELECT userid FROM " + Table("OUSR") + " T0 WHERE e_mail = ?", {email});
  if (r.rows.empty() || r.rows.front().empty()) return "";
  return Trim(r.rows.front()[0].value_or(""));
}

bool ErpMailTables::MailKnown(const std::string& key) {
  return !c_.query("SELECT EntryID FROM " + Table("MVT_MAIL_SYNC") + " WHERE EntryID = ?", {key}).rows.empty();
}

void ErpMailTables::InsertMail(const ErpMailRow& row, const std::vector<std::string>& attachmentPaths) {
  db::Transaction t(c_);
  long long line = 0;
  for (const std::string& path : attachmentPaths)
    c_.execute("INSERT INTO " + Table("MVT_MAIL_SYNC_ATTACH") + " " + Columns({"EntryID", "LineNum", "FileName"}) +
                   " VALUES (?, ?, ?)",
               {row.Key, ++line, path});
  c_.execute("INSERT INTO " + Table("MVT_MAIL_SYNC") + " " +
                 Columns({"EntryID", "UserID", "CardCode", "CntctCode", "CntctDate", "Subject", "Body"}) +
                 " VALUES (?, ?, ?, ?, ?, ?, ?)",
             {row.Key, row.UserId, row.Contact.CardCode, row.Contact.CntctCode, row.Date, row.Subject, row.Body});
  t.commit();
}

void ErpMailTables::ReplaceContacts(const std::string& userId, const std::vector<ErpContactRow>& rows) {
  db::Transaction t(c_);
  c_.execute("DELETE FROM " + Table("MVT_OCONTACTS") + " WHERE U_MVT_UserID = ?", {userId});
  const std::string insert =
      "INSERT INTO " + Table("MVT_OCONTACTS") + " " +
      Columns({"Code", "Name", "U_MVT_EntryID", "U_MVT_UserID", "U_MVT_Name", "U_MVT_Email"}) +
      " VALUES (?, ?, ?, ?, ?, ?)";
  for (const ErpContactRow& r : rows) c_.execute(insert, {r.Code, r.Name, r.Key, r.UserId, r.PersonName, r.Email});
  t.commit();
}

}  // namespace zorv
