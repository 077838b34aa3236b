#include "core/tables/users_table.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "core/tables/configuration_xml.h"
#include "core/log/job_log.h"
#include "core/settings/secret_stores.h"
#include "core/tables/recipient_addresses.h"
#include "core/startup/user_folders.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

struct FieldEntry {
  std::string_view name;
  std::string UserRow::*member;
};

// Table order; user_code is last and is kept out of the files.
constexpr FieldEntry kFields[] = {
    {"UserName", &UserRow::UserName},         {"FullName", &UserRow::FullName},
    {"Company", &UserRow::Company},           {"Department", &UserRow::Department},
    {"OfficeLocation", &UserRow::OfficeLocation}, {"Title", &UserRow::Title},
    {"EmailAddress", &UserRow::EmailAddress}, {"FaxNumber", &UserRow::FaxNumber},
    {"OfficePhone", &UserRow::OfficePhone},   {"HomePhone", &UserRow::HomePhone},
    {"Remarks", &UserRow::Remarks},           {"Address", &UserRow::Address},
    {"Printer", &UserRow::Printer},           {"PrinterTray", &UserRow::PrinterTray},
    {"password", &UserRow::password},         {"Domain", &UserRow::Domain},
    {"Printer2", &UserRow::Printer2},         {"PrinterTray2", &UserRow::PrinterTray2},
    {"Printer3", &UserRow::Printer3},         {"PrinterTray3", &UserRow::PrinterTray3},
    {"Printer4", &UserRow::Printer4},         {"PrinterTray4", &UserRow::PrinterTray4},
    {"user_code", &UserRow::user_code},
};
constexpr std::size_t kFileFieldCount = std::size(kFields) - 1;

std::string UsersKey(const Process& rt) {
  return rt.settings.text(S::CompanyBase_Text) + JoinPath(rt.folders.DataRoot, names::ZorvData) + "/" +
         rt.brand.FilePrefix;
}

bool IsJobProcess(const JobState& job) { return !job.identity.UserName.empty(); }

// A field of the text form, for all but the last column: a TAB cannot be
// stored there and becomes a blank.
std::string Column(std::string_view text) {
  std::string out = EncodeLineBreaks(text);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

std::string PrinterColumn(const std::string& printer, const std::string& tray) {
  return Column(printer) + "~" + Column(tray);
}

void SplitPrinter(std::string column, std::string& printer, std::string& tray) {
  printer = SplitFirst(column, "~");
  tray = column;
}

std::optional<std::size_t> FindRow(const UsersTable& t, std::string_view user) {
  const std::string wanted = ToUpper(user);
  for (std::size_t i = 0; i < t.Rows.size(); ++i)
    if (ToUpper(t.Rows[i].UserName) == wanted) return i;
  return std::nullopt;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(StoredTextToUtf8(line));
  }
  return lines;
}

bool LoadUsersXml(Process& rt, std::string& problem) {
  std::optional<std::vector<ConfigurationItem>> items;
  try {
    items = LoadTableXml(rt, UsersFile(rt, true));
  } catch (const std::exception& e) {
    // An unreadable XML file falls back to the text form.
    problem = e.what();
    return false;
  }
  if (!items) return false;
  UsersTable& t = rt.users;
  for (const auto& item : *items) {
    UserRow row;
    for (const auto& [name, value] : item) {
      if (std::string* f = UserField(row, name)) *f = value;
      else problem = "Field '" + name + "' not found";
    }
    t.Rows.push_back(std::move(row));
  }
  if (t.Rows.empty()) {
    UserRow row;
    row.UserName = std::string(names::DefaultUser);
    row.FullName = std::string(kXmlDefaultUserFullName);
    row.EmailAddress = std::string(kDefaultUserPlaceholderAddress);
    t.Rows.push_back(std::move(row));
  }
  t.Current = 0;
  return true;
}

void Position(UsersTable& t, std::string_view user) {
  if (auto i = FindRow(t, user)) t.Current = *i;
  else if (auto d = FindRow(t, names::DefaultUser)) t.Current = *d;
  else t.Current = 0;
}

// The process account's mail identity: the full name of its account entry
// (or NAME) and the address in EMAIL, as mail programs on this system use them.
std::pair<std::string, std::string> DefaultMailAccount() {
  std::string name;
  if (const char* n = std::getenv("NAME"); n && *n) name = n;
  if (name.empty()) {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_gecos) {
      std::string gecos = pw->pw_gecos;
      name = SplitFirst(gecos, ",");
    }
  }
  const char* mail = std::getenv("EMAIL");
  return {name, mail ? std::string(mail) : std::string()};
}

}  // namespace

const std::string* UserField(const UserRow& row, std::string_view field) {
  for (const auto& f : kFields)
    if (EqualsIgnoreCase(f.name, field)) return &(row.*f.member);
  return nullptr;
}

std::string* UserField(UserRow& row, std::string_view field) {
  return const_cast<std::string*>(UserField(std::as_const(row), field));
}

std::string EncodeLineBreaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += (text[i] == '\r' || text[i] == '\n') ? '\x08' : text[i];
  }
  return out;
}

std::string DecodeLineBreaks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\x08') out += "\r\n";
    else out += c;
  }
  return out;
}

std::string UsersFile(const Process& rt, bool xml) {
  return JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvData), rt.brand.FilePrefix + (xml ? "users.xml" : "users.txt"));
}

std::string UserLine(const UserRow& r) {
  std::string line;
  for (const std::string* f : {&r.UserName, &r.FullName, &r.Company, &r.Department, &r.OfficeLocation, &r.Title,
                               &r.EmailAddress, &r.FaxNumber, &r.OfficePhone, &r.HomePhone, &r.Remarks})
    line += Column(*f) + "\t";
  line += PrinterColumn(r.Printer, r.PrinterTray) + "\t";
  line += Column(r.password) + "\t" + Column(r.Domain) + "\t";
  line += PrinterColumn(r.Printer2, r.PrinterTray2) + "\t";
  line += PrinterColumn(r.Printer3, r.PrinterTray3) + "\t";
  line += PrinterColumn(r.Printer4, r.PrinterTray4) + "\t";
  line += EncodeLineBreaks(r.Address);  // the rest of the line, TABs included
  return line;
}

UserRow ParseUserLine(std::string_view lineText) {
  // Line breaks of any field come back from 0x08 (older files hold it only
  // in the address).
  std::string line(lineText);
  UserRow r;
  auto next = [&line] { return DecodeLineBreaks(SplitFirst(line, "\t")); };
  r.UserName = ToUpper(next());
  r.FullName = next();
  r.Company = next();
  r.Department = next();
  r.OfficeLocation = next();
  r.Title = next();
  r.EmailAddress = next();
  r.FaxNumber = next();
  r.OfficePhone = next();
  r.HomePhone = next();
  r.Remarks = next();
  SplitPrinter(next(), r.Printer, r.PrinterTray);
  r.password = next();
  r.Domain = next();
  SplitPrinter(next(), r.Printer2, r.PrinterTray2);
  SplitPrinter(next(), r.Printer3, r.PrinterTray3);
  SplitPrinter(next(), r.Printer4, r.PrinterTray4);
  r.Address = DecodeLineBreaks(line);
  return r;
}

Outcome LoadUsers(Process& rt, JobState& job, const std::string& user) {
  UsersTable& t = rt.users;
  std::string problem;
  const std::string key = UsersKey(rt);
  if (key != t.UsersTableKey) {
    t.UsersTableKey = key;
    if (IsJobProcess(job))
      WriteLog(rt, "LoadUsers('" + rt.settings.text(S::CompanyBase_Text) + "/" + job.identity.UserName + "')",
               LogDebug4);
    t.Rows.clear();
    t.Current = 0;
    std::error_code ec;
    const std::string file = UsersFile(rt, false);
    if (rt.Storage != StorageMode::Ini && LoadUsersXml(rt, problem)) {
      // The XML form keeps its own row order.
    } else if (fs::is_regular_file(file, ec)) {
      for (const std::string& line : ReadLines(file)) {
        if (line.empty()) continue;
        UserRow row = ParseUserLine(line);
        if (Trim(row.UserName).empty()) row.UserName = "dummy";
        if (Trim(row.FullName).empty()) row.FullName = "dummy";
        if (Trim(row.EmailAddress).empty()) row.EmailAddress = std::string(kLoaderPlaceholderAddress);
        t.Rows.push_back(std::move(row));
        const UserRow& added = t.Rows.back();
        if (rt.brand.BrandMode == BrandKind::Erp && !added.Domain.empty() && EqualsIgnoreCase(added.UserName, user)) {
          t.Current = t.Rows.size() - 1;
          if (Outcome looked = LookupErpUser(rt, job, false); looked.failed()) problem = looked.Failure;
        }
        if (!IsJobProcess(job)) CompleteUserFolderTree(rt, added.UserName);
      }
      std::stable_sort(t.Rows.begin(), t.Rows.end(),
                       [](const UserRow& a, const UserRow& b) { return a.UserName < b.UserName; });
    }
  }
  Position(t, user);
  FillRecipientPickLists(rt);
  return Outcome{problem};
}

Outcome SaveUsers(Process& rt) {
  UsersTable& t = rt.users;
  if (rt.Storage != StorageMode::Ini) {
    std::vector<ConfigurationItem> items;
    for (UserRow& row : t.Rows) {
      ConfigurationItem item;
      for (std::size_t i = 0; i < kFileFieldCount; ++i) item.emplace_back(kFields[i].name, row.*kFields[i].member);
      items.push_back(std::move(item));
    }
    t.Current = 0;
    return SaveTableXml(rt, UsersFile(rt, true), items);
  }
  if (t.Rows.empty()) return {};  // an empty table never replaces the file
  // The table holds the users' passwords: never readable by others.
  const std::string file = UsersFile(rt, false);
  std::string text;
  for (const UserRow& row : t.Rows) {
    CompleteUserFolderTree(rt, row.UserName);
    text += UserLine(row) + "\r\n";
  }
  t.Current = 0;
  // Replaced in one step: a job reading the table meanwhile finds the old
  // rows or the new ones, never an empty or half-written file.
  const bool created = PrepareSecretStore(file, rt.folders.ProgramFolder);
  if (!WriteWholeFile(file, text)) {
    if (created) RemoveFile(file);
    return Outcome::Failed("Cannot write " + file);
  }
  KeepSecretStore(file, rt.folders.ProgramFolder);
  return {};
}

std::string GetUserField(const UsersTable& t, std::string_view jobOwner, std::string_view userArg,
                         std::string_view field) {
  std::string user(userArg);
  if (user == kAskTo && EqualsIgnoreCase(field, "emailaddress")) return std::string(kAskToPlaceholderAddress);
  auto fieldOf = [&field](const UserRow& row) {
    const std::string* f = UserField(row, field);
    return f ? *f : std::string();
  };
  if (t.Current < t.Rows.size() && ToUpper(t.Rows[t.Current].UserName) == ToUpper(user))
    return fieldOf(t.Rows[t.Current]);
  if (Trim(user).empty()) user = ToUpper(CurrentUserName());
  if (user == kNoTo || user == kNoCc || user == kNoBcc) return {};
  if (user == kNoOverrule) return std::string(jobOwner);
  if (user == kCreatorOwner) user = std::string(jobOwner);
  if (auto i = FindRow(t, user)) return fieldOf(t.Rows[*i]);
  if (auto d = FindRow(t, names::DefaultUser)) return fieldOf(t.Rows[*d]);
  return {};
}

void SelectUser(Process& rt, JobState& job, std::string_view userArg) {
  std::string user(userArg);
  if (user == kCreatorOwner) user = job.identity.JobOwnerLower;
  Position(rt.users, user);
  LookupErpUser(rt, job, false);
}

void SetDefaultUserFromMailAccount(Process& rt) {
  UsersTable& t = rt.users;
  if (t.Rows.empty()) return;
  auto d = FindRow(t, names::DefaultUser);
  if (!d) return;
  UserRow& row = t.Rows[*d];
  if (row.FullName != kDefaultUserPlaceholderName && row.EmailAddress != kDefaultUserPlaceholderAddress) return;
  auto [name, address] = DefaultMailAccount();
  const std::string floor = "          @";
  if (name > floor) row.FullName = name;
  if (address > floor) row.EmailAddress = address;
}

void LoadDefaultUserTemplate(Process& rt) {
  UsersTable& t = rt.users;
  t.DefaultUserTemplate.clear();
  std::error_code ec;
  const std::string file = UsersFile(rt, false);
  if (!fs::is_regular_file(file, ec)) return;
  for (const std::string& line : ReadLines(file))
    if (line.compare(0, 12, "DEFAULT USER") == 0) t.DefaultUserTemplate.push_back(ParseUserLine(line));
}

void FillRecipientPickLists(Process& rt) {
  UsersTable& t = rt.users;
  RecipientPickLists& p = t.PickLists;
  const std::string co(kCreatorOwner);
  p.SendFaxUsing = {co};
  p.SendMailUsing = {co};
  p.EmailTO = {std::string(kNoTo), std::string(kAskTo), co};
  p.EmailToPrint = p.EmailToPrintAll = p.FaxNumberTo = {std::string(kNoTo), co};
  p.EmailCC = {std::string(kNoCc), co};
  p.EmailBCC = {std::string(kNoBcc), co};
  p.EMailOverrule = p.FaxNumberOverrule = {std::string(kNoOverrule), co};
  const std::string floor = "     @";
  for (const UserRow& row : t.Rows) {
    if (!(row.FullName > floor)) continue;
    const std::string name = ToUpper(row.UserName);
    p.SendFaxUsing.push_back(name);
    if (IsFaxNumber(row.FaxNumber)) {
      p.FaxNumberOverrule.push_back(name);
      p.FaxNumberTo.push_back(name);
    }
    if (IsRecipientList(row.EmailAddress)) {
      for (auto* list : {&p.SendMailUsing, &p.EmailTO, &p.EmailToPrint, &p.EmailToPrintAll, &p.EmailCC, &p.EmailBCC,
                         &p.EMailOverrule})
        list->push_back(name);
    }
  }
}

}  // namespace zorv
