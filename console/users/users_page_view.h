// What the setup's "Users" tab shows beyond the users table itself: the row
// shown, the edits not yet stored in it, and the states of the name box and
// the navigator.
#pragma once

#include <string>

#include "core/tables/table_rows.h"

namespace zorv {

struct UsersPageView {
  // The row shown, an index into the users table; the table's size while a
  // new row is being added.
  std::size_t Row = 0;
  // The shown row as edited; stored in the table when the row is left.
  bool Editing = false;
  bool Inserted = false;  // a new row, not in the table yet
  UserRow Edited;
  // The user-name box enabled and editable; the navigator's Delete shown.
  bool NameEditable = true;
  bool DeleteVisible = true;
  // The lines the user-name box drops down.
  int DropDownLines = 0;
  // What the last failed step said (not shown).
  std::string LastError;
};

}  // namespace zorv
