#include "lpdserver/lpd_accounts.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"
#include "common/files/temporary_files.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/backup/dos_masks.h"

namespace zorv::lpd {

namespace {

namespace fs = std::filesystem;

using Member = std::variant<std::string LpdAccount::*, long long LpdAccount::*>;

struct Field {
  const char* name;
  Member member;
};

// The columns in file order.
const Field kFields[] = {
    {"GUID", &LpdAccount::GUID},
    {"COMPANYNUMBER", &LpdAccount::COMPANYNUMBER},
    {"JOURNAL", &LpdAccount::JOURNAL},
    {"DOCUMENTDIRECTORY", &LpdAccount::DOCUMENTDIRECTORY},
    {"DOCUMENTS", &LpdAccount::DOCUMENTS},
    {"PAGES", &LpdAccount::PAGES},
    {"CREDITS", &LpdAccount::CREDITS},
    {"FORMNUMBER", &LpdAccount::FORMNUMBER},
    {"LANGUAGE", &LpdAccount::LANGUAGE},
    {"COMPANYNAME", &LpdAccount::COMPANYNAME},
    {"COMPANYADDRESS1", &LpdAccount::COMPANYADDRESS1},
    {"COMPANYADDRESS2", &LpdAccount::COMPANYADDRESS2},
    {"COMPANYPOSTCODE", &LpdAccount::COMPANYPOSTCODE},
    {"COMPANYCITY", &LpdAccount::COMPANYCITY},
    {"COMPANYCOUNTRY", &LpdAccount::COMPANYCOUNTRY},
    {"COMPANYIBAN", &LpdAccount::COMPANYIBAN},
    {"COMPANYBIC", &LpdAccount::COMPANYBIC},
    {"CONTACTNAME", &LpdAccount::CONTACTNAME},
    {"CONTACTEMAIL", &LpdAccount::CONTACTEMAIL},
    {"COMPANYID", &LpdAccount::COMPANYID},
    {"PRINTER", &LpdAccount::PRINTER},
    {"COMPUTERNAME", &LpdAccount::COMPUTERNAME},
    {"USERNAME", &LpdAccount::USERNAME},
    {"IP", &LpdAccount::IP},
    {"JOBNAME", &LpdAccount::JOBNAME},
    {"DECRYPTIN", &LpdAccount::DECRYPTIN},
    {"ENCRYPTOUT", &LpdAccount::ENCRYPTOUT},
};

std::string Quoted(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The records of a CSV text: fields split at commas, quoted fields may hold
// commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !field.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
      }
      field.clear();
      record.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

std::string HexText(const unsigned char* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += {kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
  return out;
}

// The first entry of `folder` (files and folders) whose name matches `mask`.
std::optional<std::string> FirstEntryMatching(const std::string& folder, const std::string& mask) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (backup::MatchesDosMask(mask, name)) return name;
  return std::nullopt;
}

}  // namespace

std::string LpdAccountsText(const std::vector<LpdAccount>& accounts) {
  std::string text;
  for (const Field& f : kFields) text += (text.empty() ? "" : ",") + std::string(f.name);
  text += "\r\n";
  for (const LpdAccount& a : accounts) {
    std::string line;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      if (i) line += ',';
      std::visit(
          [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), long long LpdAccount::*>) line += std::to_string(a.*member);
            else line += Quoted(a.*member);
          },
          kFields[i].member);
    }
    text += line + "\r\n";
  }
  return text;
}

std::vector<LpdAccount> ParseLpdAccounts(const std::string& text) {
  auto records = CsvRecords(text);
  std::vector<LpdAccount> accounts;
  if (records.empty()) return accounts;
  // Columns by the header's names, in any order.
  std::vector<const Field*> columns;
  for (const std::string& name : records[0]) {
    const Field* found = nullptr;
    for (const Field& f : kFields)
      if (EqualsIgnoreCase(Trim(name), f.name)) found = &f;
    columns.push_back(found);
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    LpdAccount a;
    for (std::size_t c = 0; c < records[r].size() && c < columns.size(); ++c) {
      if (!columns[c]) continue;
      const std::string& value = records[r][c];
      std::visit(
          [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), long long LpdAccount::*>) a.*member = ToIntDef(Trim(value), 0);
            else a.*member = value;
          },
          columns[c]->member);
    }
    accounts.push_back(std::move(a));
  }
  return accounts;
}

std::string NewGuidText() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("No random bytes for a GUID");
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  return "{" + HexText(b, 4) + "-" + HexText(b + 4, 2) + "-" + HexText(b + 6, 2) + "-" + HexText(b + 8, 2) + "-" +
         HexText(b + 10, 6) + "}";
}

LpdAccount NewLpdAccount() {
  LpdAccount a;
  a.GUID = NewGuidText().substr(0, 32);
  return a;
}

void LookUpAccountFolders(LpdAccount& account, const std::string& scanDir) {
  const std::string base = NativePath(scanDir);
  const auto company = FirstEntryMatching(base, Trim(account.COMPANYNUMBER) + " - *.*");
  if (!company) return;
  account.COMPANYNAME = company->substr(company->find(" - ") + 3);
  const auto journal = FirstEntryMatching(JoinPath(base, *company), Trim(account.JOURNAL) + " - *.*");
  if (journal) account.DOCUMENTDIRECTORY = *company + "/" + *journal;
}

std::vector<LpdAccount> LpdAccountTable::Load() const {
  std::lock_guard<std::mutex> lock(mutex_);
  FileLock fileLock(path_ + ".lock", FileLock::Mode::Shared, 10000);
  return ParseLpdAccounts(ReadWholeFile(path_).value_or(""));
}

std::optional<LpdAccount> LpdAccountTable::Find(const std::string& guid) const {
  for (LpdAccount& a : Load())
    if (a.GUID == guid) return std::move(a);
  return std::nullopt;
}

template <class Change>
bool LpdAccountTable::Update(Change change) {
  std::lock_guard<std::mutex> lock(mutex_);
  FileLock fileLock(path_ + ".lock", FileLock::Mode::Exclusive, 10000);
  if (!fileLock.locked()) return false;
  std::vector<LpdAccount> accounts = ParseLpdAccounts(ReadWholeFile(path_).value_or(""));
  if (!change(accounts)) return false;
  // The table holds passwords: readable by the server's account only.
  RemoveStaleTemporaries(path_);
  const std::string temporary = TemporaryBeside(path_);
  UniqueFd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const bool written = out.valid() && ::fchmod(out.get(), 0600) == 0 && WriteAll(out.get(), LpdAccountsText(accounts)) &&
                       ::fsync(out.get()) == 0;
  out = UniqueFd();
  if (!written || std::rename(temporary.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool LpdAccountTable::Post(const LpdAccount& account) {
  return Update([&](std::vector<LpdAccount>& accounts) {
    for (LpdAccount& a : accounts)
      if (a.GUID == account.GUID) {
        a = account;
        return true;
      }
    accounts.push_back(account);
    return true;
  });
}

bool LpdAccountTable::CountDocument(const std::string& guid) {
  return Update([&](std::vector<LpdAccount>& accounts) {
    for (LpdAccount& a : accounts)
      if (a.GUID == guid) {
        ++a.DOCUMENTS;
        return true;
      }
    return false;
  });
}

std::string QueueIdProblem(const std::string& guid) {
  if (guid.empty()) return "The Queue ID is empty";
  for (char c : guid)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return "The Queue ID holds a blank or a control character";
  return {};
}

LpdPostResult LpdAccountTable::PostEdit(const std::string& formerGuid, const LpdAccount& edited) {
  if (!QueueIdProblem(edited.GUID).empty()) return LpdPostResult::InvalidId;
  LpdPostResult result = LpdPostResult::Posted;
  const bool written = Update([&](std::vector<LpdAccount>& accounts) {
    LpdAccount* row = nullptr;
    for (LpdAccount& a : accounts) {
      if (!formerGuid.empty() && a.GUID == formerGuid) row = &a;
      else if (a.GUID == edited.GUID) result = LpdPostResult::DuplicateId;
    }
    if (result != LpdPostResult::Posted) return false;
    if (!formerGuid.empty() && !row) {
      result = LpdPostResult::Vanished;
      return false;
    }
    if (!row) {
      accounts.push_back(edited);
      return true;
    }
    row->GUID = edited.GUID;
    row->DECRYPTIN = edited.DECRYPTIN;
    row->COMPUTERNAME = edited.COMPUTERNAME;
    row->USERNAME = edited.USERNAME;
    row->JOBNAME = edited.JOBNAME;
    row->IP = edited.IP;
    row->PRINTER = edited.PRINTER;
    row->ENCRYPTOUT = edited.ENCRYPTOUT;
    row->COMPANYNUMBER = edited.COMPANYNUMBER;
    row->JOURNAL = edited.JOURNAL;
    row->FORMNUMBER = edited.FORMNUMBER;
    row->LANGUAGE = edited.LANGUAGE;
    row->DOCUMENTDIRECTORY = edited.DOCUMENTDIRECTORY;
    row->COMPANYNAME = edited.COMPANYNAME;
    return true;
  });
  if (result != LpdPostResult::Posted) return result;
  return written ? LpdPostResult::Posted : LpdPostResult::NotWritten;
}

bool LpdAccountTable::Remove(const std::string& guid) {
  return Update([&](std::vector<LpdAccount>& accounts) {
    const auto before = accounts.size();
    std::erase_if(accounts, [&](const LpdAccount& a) { return a.GUID == guid; });
    return accounts.size() != before;
  });
}

}  // namespace zorv::lpd
