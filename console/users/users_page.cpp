/*
 * Keeps one pending copy of a row beside the in-memory users table and moves it back when the row
 * is left. The first change copies the shown row into Edited, and the read functions then return
 * that copy for the index in Row. StorePendingUserRow is the one way back into the table: it
 * validates, completes, writes and sorts, and a refusal leaves the pending copy as it was.
 * SelectUserRow and AddUserRow call it first and stop when it refuses, so no edit is lost by
 * moving on. Delete and Cancel drop the copy instead.
 */
#include "console/users/users_page.h"

#include <algorithm>

#include "common/text/text_helpers.h"
#include "console/settings/settings_editing.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"

namespace zorv {
namespace {

constexpr std::string_view kColumns[] = {
    "UserName",    "FullName",  "Company",     "Department",   "OfficeLocation", "Title",    "EmailAddress",
    "FaxNumber",   "OfficePhone", "HomePhone", "Address",      "Remarks",        "Printer",  "PrinterTray",
    "Printer2",    "PrinterTray2", "Printer3", "PrinterTray3", "Printer4",       "PrinterTray4", "user_code",
    "password",    "Domain"};

// The fields the DEFAULT USER row lends to empty fields, in this order.
constexpr std::string_view kCopiedFields[] = {
    "Company",  "Department", "OfficeLocation", "Title",       "EmailAddress", "FaxNumber",
    "OfficePhone", "HomePhone", "Remarks",      "Printer",     "Printer2",     "Printer3",
    "Printer4", "PrinterTray", "PrinterTray2",  "PrinterTray3", "PrinterTray4", "Address"};

constexpr int kMostDropDownLines = 25;

UsersPageView& View(ConsoleSession& s) { return s.view.Users; }

// The name box and the navigator follow the row shown.
void RefreshRowState(ConsoleSession& s) {
  // Derived from the row as edited, so this has to run again after each change of Row, Editing or
  // Edited.
  UsersPageView& v = View(s);
  const bool isDefault = ShownUserRow(s).UserName == kDefaultUserName;
  v.NameEditable = !isDefault;
  v.DeleteVisible = !isDefault;
}

// Does nothing while an edit is open; copying the table row again would wipe the fields changed
// before.
void BeginEdit(ConsoleSession& s) {
  UsersPageView& v = View(s);
  if (v.Editing) return;
  v.Edited = ShownUserRow(s);
  v.Editing = true;
}

// The row's ERP columns from the ERP user query (first brand mode, in the
// console): each column of that name copied into the row.
void CompleteErpColumns(ConsoleSession& s, UserRow& row) {
  Process& rt = s.rt;
  UsersTable& t = rt.users;
  if (rt.brand.BrandMode != BrandKind::Erp || !s.job.identity.UserName.empty()) return;
  // The query reads the Domain of the table's current row.
  t.Rows.push_back(row);
  // The row stands at the end of the table just for the lookup and is popped right after, so the
  // table keeps its size whether or not the lookup succeeds.
  t.Current = t.Rows.size() - 1;
  const Outcome outcome = LookupErpUser(rt, s.job, false);
  t.Rows.pop_back();
  t.Current = 0;
  if (outcome.failed()) View(s).LastError = outcome.Failure;
  // Names and values are paired by position, up to the end of the shorter list. A column the row
  // lacks is noted in LastError and the rest are still copied.
  for (std::size_t i = 0; i < t.ErpQueryColumnList.size() && i < t.ErpQueryValueList.size(); ++i) {
    if (std::string* field = UserField(row, t.ErpQueryColumnList[i])) *field = t.ErpQueryValueList[i];
    else View(s).LastError = "Field '" + t.ErpQueryColumnList[i] + "' not found";
  }
}

// Compares in lower case, so "bob" and "BOB" rank equal, and the stable sort leaves such rows in
// their earlier order.
void SortUsers(std::vector<UserRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const UserRow& a, const UserRow& b) { return ToLower(a.UserName) < ToLower(b.UserName); });
}

}  // namespace

std::span<const std::string_view> UserColumns() { return kColumns; }

std::string UserCellText(const UserRow& row, std::string_view column) {
  // UserField takes a row it may change, hence the cast; the field is only read here.
  const std::string* field = UserField(const_cast<UserRow&>(row), column);
  if (!field) return {};
  // Eight stars whatever the length, so the cell tells that a password is set but not how long it
  // is.
  if (column == "password") return field->empty() ? std::string() : std::string(8, '*');
  return *field;
}

// Returns a reference into Edited, into the table or to a static empty row; do not hold it across
// a call that stores, adds or deletes rows.
const UserRow& ShownUserRow(const ConsoleSession& s) {
  static const UserRow kNone;
  const UsersPageView& v = s.view.Users;
  if (v.Editing) return v.Edited;
  const auto& rows = s.rt.users.Rows;
  return v.Row < rows.size() ? rows[v.Row] : kNone;
}

std::size_t ShownUserRowCount(const ConsoleSession& s) {
  return s.rt.users.Rows.size() + (s.view.Users.Inserted ? 1 : 0);
}

const UserRow& UserRowAt(const ConsoleSession& s, std::size_t index) {
  const UsersPageView& v = s.view.Users;
  // Also serves a row being added: its Row equals the table size, an index the table itself could
  // not answer.
  if (v.Editing && index == v.Row) return v.Edited;
  const auto& rows = s.rt.users.Rows;
  static const UserRow kNone;
  return index < rows.size() ? rows[index] : kNone;
}

void ShowUsersPage(ConsoleSession& s) {
  UsersPageView& v = View(s);
  // Editing is tested first because a row being added has an index just past the table's end,
  // which must not be reset to 0.
  if (!v.Editing && v.Row >= s.rt.users.Rows.size()) v.Row = 0;
  RefreshRowState(s);
}

bool StorePendingUserRow(ConsoleSession& s) {
  UsersPageView& v = View(s);
  if (!v.Editing) return true;
  UsersTable& t = s.rt.users;
  UserRow row = v.Edited;
  row.UserName = ToUpper(row.UserName);
  if (Trim(row.UserName).empty()) {
    s.prompter.Inform(PromptKind::Warning, "Please enter a user name.");
    return false;
  }
  // The name is upper-cased by now, so letter case makes no new name: "bob" is refused when "Bob"
  // exists. An existing row is not compared with its own stored copy; an inserted one is compared
  // with the whole table.
  for (std::size_t i = 0; i < t.Rows.size(); ++i) {
    if ((v.Inserted || i != v.Row) && ToUpper(t.Rows[i].UserName) == row.UserName) {
      // Two rows of one name: the second could never be looked up.
      s.prompter.Inform(PromptKind::Warning, "The user name " + row.UserName +
                                                 " is in use already.\r\nPlease choose another name.");
      return false;
    }
  }
  if (!IsRecipientList(row.EmailAddress)) row.EmailAddress = std::string(kLoaderPlaceholderAddress);
  // Runs after the checks, so a refused row causes no ERP lookup.
  CompleteErpColumns(s, row);
  if (v.Inserted) t.Rows.push_back(row);
  else if (v.Row < t.Rows.size()) t.Rows[v.Row] = row;
  SortUsers(t.Rows);
  // Sorting may have moved the row, so its index is found again by name.
  for (std::size_t i = 0; i < t.Rows.size(); ++i)
    if (t.Rows[i].UserName == row.UserName) v.Row = i;
  // The edit ends only here; the early returns above leave it open, and the user can correct the
  // name.
  v.Editing = false;
  v.Inserted = false;
  v.Edited = UserRow{};
  RefreshRowState(s);
  return true;
}

bool SelectUserRow(ConsoleSession& s, std::size_t row) {
  UsersPageView& v = View(s);
  if (v.Editing && row == v.Row) return true;
  if (!StorePendingUserRow(s)) return false;
  if (row < s.rt.users.Rows.size()) v.Row = row;
  RefreshRowState(s);
  return true;
}

void AddUserRow(ConsoleSession& s) {
  if (!StorePendingUserRow(s)) return;
  // Checked after storing, so a pending new row that has just joined the table counts towards the
  // limit.
  if (s.rt.users.Rows.size() >= kMaxUserRows) return;
  UsersPageView& v = View(s);
  v.Edited = UserRow{};
  v.Editing = true;
  v.Inserted = true;
  v.Row = s.rt.users.Rows.size();
  v.NameEditable = true;
  v.DeleteVisible = true;
  MarkSettingsDirty(s);
}

void EditUserField(ConsoleSession& s, std::string_view column, const std::string& value) {
  if (column == "UserName" && !View(s).NameEditable) return;
  BeginEdit(s);
  // Points into Edited, which BeginEdit must have filled first.
  std::string* field = UserField(View(s).Edited, column);
  if (!field || *field == value) return;
  *field = value;
  RefreshRowState(s);
  MarkSettingsDirty(s);
}

bool UserNameKeyRefused(ConsoleSession& s) {
  if (ShownUserRow(s).UserName != kDefaultUserName) return false;
  s.prompter.Inform(PromptKind::Warning,
                    "You cannot change the name DEFAULT USER.\r\nPlease select another user or press the + button "
                    "to add a new user");
  return true;
}

void OpenUserNameList(ConsoleSession& s, std::size_t entries) {
  // The minimum is taken before the cast: 40 entries give 25 lines, 3 give 3.
  View(s).DropDownLines = static_cast<int>(std::min<std::size_t>(entries, kMostDropDownLines));
}

void DeleteUserRow(ConsoleSession& s) {
  UsersPageView& v = View(s);
  if (!v.DeleteVisible) return;
  // A row being added is not in the table yet, so dropping its edits is the whole deletion and no
  // question is asked.
  if (v.Inserted) {
    CancelUserEdit(s);
    return;
  }
  auto& rows = s.rt.users.Rows;
  if (v.Row >= rows.size() || !s.prompter.Confirm("Delete record?")) return;
  rows.erase(rows.begin() + static_cast<long>(v.Row));
  v.Editing = false;
  v.Edited = UserRow{};
  // The index now names the following row. After the last of 5 rows (index 4) is deleted it
  // becomes 3, and in an emptied table 0.
  if (v.Row >= rows.size()) v.Row = rows.empty() ? 0 : rows.size() - 1;
  RefreshRowState(s);
  MarkSettingsDirty(s);
}

void CancelUserEdit(ConsoleSession& s) {
  UsersPageView& v = View(s);
  // An added row's index lies past the table's end once the row is gone; an existing row keeps its
  // place.
  if (v.Inserted) v.Row = 0;
  v.Editing = false;
  v.Inserted = false;
  v.Edited = UserRow{};
  RefreshRowState(s);
}

void CopyUserFromDefault(ConsoleSession& s) {
  Process& rt = s.rt;
  LoadDefaultUserTemplate(rt);
  const auto& templates = rt.users.DefaultUserTemplate;
  if (templates.empty()) {
    View(s).LastError = "No DEFAULT USER row in " + UsersFile(rt, false);
    return;
  }
  // A copy, since UserField needs a row it may change.
  UserRow source = templates.front();
  BeginEdit(s);
  UserRow& row = View(s).Edited;
  for (std::string_view name : kCopiedFields) {
    std::string* field = UserField(row, name);
    if (field && field->empty()) *field = *UserField(source, name);
  }
  MarkSettingsDirty(s);
}

void ChooseErpUser(ConsoleSession& s, const std::string& erpUser) {
  BeginEdit(s);
  // Set before storing, because the ERP lookup made while storing reads the row's Domain.
  View(s).Edited.Domain = erpUser;
  StorePendingUserRow(s);
  MarkSettingsDirty(s);
}

}  // namespace zorv
