// Where a database task's records land: which page, which template, and
// what the page numbers, header, carried and final values show.
#include <gtest/gtest.h>

#include "console/tasks/task_pages.h"
#include "console/tasks/task_rendering.h"

namespace zorv {
namespace {

using Row = std::vector<std::optional<std::string>>;

// Checks page placement on plain strings, without a database. PlaceTaskRecords takes templates,
// records and task values, and the texts of its pages are compared as a whole list, so a missing
// or extra page fails as well as a wrong text. The first test holds one placement rule a case, the
// second reads the other results of a placement, and the last joins finished RTF pages into one
// document.
struct PlacementCase {
  const char* name;
  TaskTemplates templates;
  TaskRecords records;
  std::vector<std::string> variables;
  std::vector<std::string> pages;
};

std::vector<std::string> Texts(const TaskPlacement& p) {
  std::vector<std::string> texts;
  for (const TaskPage& page : p.Pages) texts.push_back(page.Text);
  return texts;
}

// Numbers(3) gives one column n with the rows 1, 2 and 3.
TaskRecords Numbers(int count) {
  TaskRecords r{{"n"}, {}};
  for (int i = 1; i <= count; ++i) r.Rows.push_back(Row{std::to_string(i)});
  return r;
}

TEST(TaskPlacement, PlacesRecordsOnPages) {
  const TaskRecords people{{"Name"}, {Row{"Ann"}, Row{"Bob"}, Row{"Cy"}}};
  // A repeated field takes one record for each place it has on the page. With %n% three times, ten
  // records need four pages, and the last shows 10 and two empty places. An empty second template
  // lets the first serve for later pages too. A field that occurs once beside repeated ones is a
  // header item: %cust% changes from A to B after two items, so the third place stays empty and B
  // starts page 2.
  const PlacementCase cases[] = {
      {"one line a page, the first page from its own template",
       {"A:%name% %page%/%totalpages%", "B:%NAME% %page%/%totalpages%"}, people, {},
       {"A:Ann 1/3", "B:Bob 2/3", "B:Cy 3/3"}},
      {"every record on the first page", {"%name%,%name%,%name%,%name% %page%/%totalpages%", ""}, people, {},
       {"Ann,Bob,Cy, 1/1"}},
      {"the page count counts the pages made (10 records at 3 a page)", {"%n%,%n%,%n% %page%/%totalpages%", ""},
       Numbers(10), {},
       {"1,2,3 1/4", "4,5,6 2/4", "7,8,9 3/4", "10,, 4/4"}},
      {"a changed header item starts a page though there is room",
       {"%cust%:%item%,%item%,%item% %page%", ""},
       {{"cust", "item"}, {Row{"A", "1"}, Row{"A", "2"}, Row{"B", "3"}, Row{"B", "4"}}}, {},
       {"A:1,2, 1", "B:3,4, 2"}},
      {"t_ carries the next page's value, f_ shows on the last page only",
       {"%item%,%item% t=%t_total% f=%f_total%", ""},
       {{"item", "t_total", "f_total"}, {Row{"1", "10", "10"}, Row{"2", "20", "20"}, Row{"3", "30", "30"}}}, {},
       {"1,2 t=30 f=", "3, t= f=30"}},
      {"h_ fields on the first page only", {"[%h_title%] %n%", ""},
       {{"h_title", "n"}, {Row{"X", "1"}, Row{"X", "2"}}}, {}, {"[X] 1", "[] 2"}},
      {"task values in their first place; a missing one is empty", {"%var1%/%var2%/%var1% %name%", ""},
       {{"name"}, {Row{"Ann"}}}, {"V"}, {"V//%var1% Ann"}},
      {"a NULL is empty", {"<%name%>", ""}, {{"name"}, {Row{std::nullopt}}}, {}, {"<>"}},
      {"a template without fields makes one page", {"static %page%/%totalpages%", ""}, people, {},
       {"static 1/1"}},
      {"values stay text: no group, no placeholder for the next record", {"%name% %name%", ""},
       {{"name"}, {Row{"{%name%}\\"}, Row{"Bob"}}}, {},
       {"\\{\\'25name\\'25\\}\\\\ Bob"}},
      {"no records, no pages", {"%name%", ""}, {{"name"}, {}}, {}, {}},
  };
  for (const PlacementCase& c : cases)
    EXPECT_EQ(Texts(PlaceTaskRecords(c.templates, c.records, c.variables)), c.pages) << c.name;
}

TEST(TaskPlacement, NamesTheHeaderItemsAndTheTemplates) {
  // %item% stands twice on the first page and once on the next, so three records make two pages.
  // The template writes %Cust%, but the header item is reported in lower case.
  const TaskPlacement p = PlaceTaskRecords({"%Cust% %item%,%item%", "%item%"},
                                           {{"cust", "item"}, {Row{"A", "1"}, Row{"A", "2"}, Row{"A", "3"}}}, {});
  EXPECT_EQ(p.HeaderItems, std::vector<std::string>{"%cust%"});
  ASSERT_EQ(p.Pages.size(), 2u);
  EXPECT_TRUE(p.Pages[0].FromFirstTemplate);
  EXPECT_FALSE(p.Pages[1].FromFirstTemplate);
  EXPECT_EQ(p.RecordsPlaced, 3u);
}

TEST(TaskRendering, JoinsPagesUnderTheFirstPagesHead) {
  const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\paperw5000\\paperh8000 ";
  // The first page's head is kept once, and each page's body goes into its own group, so
  // formatting set on one page ends there. The closing brace of the single pages is dropped and
  // one is added at the end.
  EXPECT_EQ(JoinRtfPages({head + "\\pard\\f0 A\\par}", head + "\\pard\\f0 B\\par\n}"}),
            head + "{\\pard\\f0 A\\par}\n\\page\n{\\pard\\f0 B\\par\n}\n}");
  // Text right after the head is the body too.
  EXPECT_EQ(JoinRtfPages({"{\\rtf1\\ansi Hello}"}), "{\\rtf1\\ansi {Hello}\n}");
  // No pages give an empty text, not an empty RTF document.
  EXPECT_EQ(JoinRtfPages({}), "");
}

}  // namespace
}  // namespace zorv
