// The setup's "Users" tab: the users table edited row by row. A row's edits
// are stored in the table when the row is left (another row chosen, a row
// added, Apply); storing upper-cases the name, replaces an address that is
// no recipient list, completes the ERP columns and sorts the table. Nothing
// is written before Apply.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console_session.h"

namespace zorv {

inline constexpr std::size_t kMaxUserRows = 1000;
inline constexpr std::string_view kDefaultUserName = "DEFAULT USER";

// The fields of a row in the grid's column order.
std::span<const std::string_view> UserColumns();
// The text a grid cell shows: a password only as stars.
std::string UserCellText(const UserRow& row, std::string_view column);

// The row shown as it stands with its edits.
const UserRow& ShownUserRow(const ConsoleSession& session);
// The number of rows the grid shows (a row being added included).
std::size_t ShownUserRowCount(const ConsoleSession& session);
// Row `index` of the grid.
const UserRow& UserRowAt(const ConsoleSession& session, std::size_t index);

// The tab shown: the table's first row, no edits.
void ShowUsersPage(ConsoleSession& session);
// Another row chosen (grid, UserLookUp); false when the row left could not
// be stored, which then stays shown.
bool SelectUserRow(ConsoleSession& session, std::size_t row);
// AddUsers: a new empty row with the name box ready (at most kMaxUserRows).
void AddUserRow(ConsoleSession& session);
// A field of the shown row edited (a grid cell, dbusername, DBEmailaddress).
void EditUserField(ConsoleSession& session, std::string_view column, const std::string& value);
// A key in a user-name box: true when it is to be discarded (the name
// DEFAULT USER cannot change), with the warning shown.
bool UserNameKeyRefused(ConsoleSession& session);
// The user-name box opened: as many lines as it has entries, at most 25.
void OpenUserNameList(ConsoleSession& session, std::size_t entries);
// NavigateUsers: Delete (asks first) and Cancel (drops the row's edits).
void DeleteUserRow(ConsoleSession& session);
void CancelUserEdit(ConsoleSession& session);
// CopyFromDefaultUser: the row's empty fields from the DEFAULT USER row of
// the users file.
void CopyUserFromDefault(ConsoleSession& session);
// SAPUserCombo: the chosen ERP user becomes the row's Domain, and the row is
// stored at once with that user's columns.
void ChooseErpUser(ConsoleSession& session, const std::string& erpUser);
// Stores the shown row's edits; false (with a message) when its name is
// empty or another row's.
bool StorePendingUserRow(ConsoleSession& session);

}  // namespace zorv
