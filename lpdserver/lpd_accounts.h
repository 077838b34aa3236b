// The account table ScrivaneLPDUsers.txt: one LPD queue per account, with
// its routing fields, security settings and forwarding passwords. A CSV
// table with a header line; GUID is the key, compared case-sensitively.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorv::lpd {

struct LpdAccount {
  std::string GUID;  // the account's queue name
  std::string COMPANYNUMBER, JOURNAL, DOCUMENTDIRECTORY;
  long long DOCUMENTS = 0, PAGES = 0, CREDITS = 0;
  std::string FORMNUMBER, LANGUAGE, COMPANYNAME;
  std::string COMPANYADDRESS1, COMPANYADDRESS2, COMPANYPOSTCODE, COMPANYCITY, COMPANYCOUNTRY, COMPANYIBAN,
      COMPANYBIC, CONTACTNAME, CONTACTEMAIL, COMPANYID;
  std::string PRINTER;
  std::string COMPUTERNAME, USERNAME, IP, JOBNAME;  // security settings
  std::string DECRYPTIN, ENCRYPTOUT;                // passwords: never logged
};

// The table's text: header line, then one line per account.
std::string LpdAccountsText(const std::vector<LpdAccount>& accounts);
std::vector<LpdAccount> ParseLpdAccounts(const std::string& text);

// `{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}` from random bytes, lower case.
std::string NewGuidText();
// A new account: GUID the first 32 characters of a new GUID text, counters 0.
LpdAccount NewLpdAccount();
// The company folder "<COMPANYNUMBER> - *.*" under `scanDir` gives
// COMPANYNAME, and its journal folder "<JOURNAL> - *.*" DOCUMENTDIRECTORY
// (relative to `scanDir`).
void LookUpAccountFolders(LpdAccount& account, const std::string& scanDir);

class LpdAccountTable {
 public:
  explicit LpdAccountTable(std::string path) : path_(std::move(path)) {}
  std::vector<LpdAccount> Load() const;
  std::optional<LpdAccount> Find(const std::string& guid) const;
  // Inserts or replaces the row with the account's GUID.
  bool Post(const LpdAccount& account);
  // Adds one to the row's DOCUMENTS.
  bool CountDocument(const std::string& guid);

 private:
  // Re-reads, changes and replaces the file in one step, under the lock.
  template <class Change>
  bool Update(Change change);

  std::string path_;
  mutable std::mutex mutex_;
};

}  // namespace zorv::lpd
