// The ERP tables the mail and contact copies read and write, with values
// always bound. SQL Server is written with its bracketed names and TOP 1,
// other databases in their own SQL.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/db/odbc_connection.h"

namespace zorv {

struct ErpContact {
  std::string CardCode;
  long long CntctCode = 0;  // 0: a business partner without a contact person
};

struct ErpMailRow {
  std::string Key;
  long long UserId = 0;
  ErpContact Contact;
  std::string Date;
  std::string Subject;
  std::string Body;
};

struct ErpContactRow {
  std::string Code, Name, Key, UserId, PersonName, Email;
};

class ErpMailTables {
 public:
  explicit ErpMailTables(db::Connection& c);

  // The contact person with the address, else the business partner with it.
  std::optional<ErpContact> ContactByEmail(const std::string& email);
  // The ERP user with the address, as text; empty when none.
  std::string UserIdByEmail(const std::string& email);
  bool MailKnown(const std::string& key);
  // The mail and its attachments' paths (line numbers from 1), together.
  void InsertMail(const ErpMailRow& row, const std::vector<std::string>& attachmentPaths);
  // The user's contacts replaced by `rows` in one transaction.
  void ReplaceContacts(const std::string& userId, const std::vector<ErpContactRow>& rows);

 private:
  std::string Table(const char* name) const;
  std::string Columns(std::initializer_list<const char*> names) const;

  db::Connection& c_;
  bool sqlServer_;
};

}  // namespace zorv
