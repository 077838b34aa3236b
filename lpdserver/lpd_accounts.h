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

// Why `guid` cannot be a queue ID ("" when it can): a queue name ends at
// its first blank, so a blank or control character would make a queue no
// client can reach, and an empty one none at all.
std::string QueueIdProblem(const std::string& guid);

// What a post from the accounts grid did.
enum class LpdPostResult { Posted, InvalidId, DuplicateId, Vanished, NotWritten };

class LpdAccountTable {
 public:
  explicit LpdAccountTable(std::string path) : path_(std::move(path)) {}
  std::vector<LpdAccount> Load() const;
  std::optional<LpdAccount> Find(const std::string& guid) const;
  // Inserts or replaces the row with the account's GUID.
  bool Post(const LpdAccount& account);
  // The grid's edit of the row that had `formerGuid` ("" for a new row):
  // only the grid's columns and COMPANYNAME change, on the table as it is
  // on disk now, so counts and rows written meanwhile stay.
  LpdPostResult PostEdit(const std::string& formerGuid, const LpdAccount& edited);
  // Removes the row with `guid`.
  bool Remove(const std::string& guid);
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
