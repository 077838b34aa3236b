// The pages of a database task: the records of its select query placed
// into rich-text templates, one template for the first page and one for the
// pages after it. Which record lands on which page follows from the
// templates' texts and the rows alone.
//
// In a template "%<field>%" takes a record's value (field names matched
// ignoring case; each occurrence takes one record), "%h_…%" fields only on
// the first page, "%f_…%" fields only on the last page, "%t_…%" fields on
// every page but the last (with the record that opens the next page),
// "%var1%"…"%var10%" the task's values, "%page%" and "%totalpages%" the
// page number and the number of pages made. A field whose placeholder
// occurs once on the first page is a header item: a record whose header
// values differ from the page's starts a new page.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorv {

struct TaskRecords {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::optional<std::string>>> Rows;  // nullopt: NULL
};

struct TaskTemplates {
  std::string FirstPage;   // rich text
  std::string LaterPages;  // rich text; the first page's when empty
};

struct TaskPage {
  std::string Text;  // the filled rich text
  bool FromFirstTemplate = false;
};

struct TaskPlacement {
  std::vector<TaskPage> Pages;
  // The header items ("%name%", lower case), empty when none qualified.
  std::vector<std::string> HeaderItems;
  std::size_t RecordsPlaced = 0;
};

// `variables` holds var1 … var10 (fewer: the rest are empty).
TaskPlacement PlaceTaskRecords(const TaskTemplates& templates, const TaskRecords& records,
                               const std::vector<std::string>& variables);

// A value as rich text that stays text: it can neither open a group nor
// hold a "%" that a later field or page number would be taken for.
std::string TaskValueText(std::string_view value);

}  // namespace zorv
