/*
 * Lays records out on copies of the templates by replacing placeholders until none is left for the
 * next record. PlaceTaskRecords hands its input to a Placer, whose Run calls FillPage for one page
 * after another; the index of the next record and the remembered group carry over between pages.
 * MakePage closes a page with its last-page or carry-over fields and its number, and the total is
 * filled in once the number of pages is known.
 */
#include "console/tasks/task_pages.h"

#include "common/text/rtf_text.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

constexpr int kTaskVariables = 10;

// Counts matches that don't overlap, as each search resumes behind the last hit. The placeholders
// passed in carry two percent signs and so are not empty.
std::size_t CountIgnoreCase(std::string_view text, std::string_view search) {
  std::size_t count = 0;
  for (std::size_t at = FindIgnoreCase(text, search); at != std::string::npos;
       at = FindIgnoreCase(text, search, at + search.size()))
    ++count;
  return count;
}

// `value` is rich text already.
bool ReplaceFirst(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::size_t at = FindIgnoreCase(text, placeholder);
  if (at == std::string::npos) return false;
  text.replace(at, placeholder.size(), value);
  return true;
}

class Placer {
 public:
  // The inputs are kept by reference and must outlive the Placer. placeholders_ runs parallel to
  // Columns: index f means the same field in both.
  Placer(const TaskTemplates& templates, const TaskRecords& records, const std::vector<std::string>& variables)
      : templates_(templates), records_(records), variables_(variables) {
    for (const std::string& column : records.Columns) placeholders_.push_back("%" + column + "%");
  }

  // Moves the result out at the end, so a Placer is good for one run.
  TaskPlacement Run() {
    std::size_t next = 0;
    bool finished = false;
    while (!finished) finished = FillPage(next);
    const std::string total = std::to_string(out_.Pages.size());
    for (TaskPage& page : out_.Pages) ReplaceAllIgnoreCase(page.Text, "%totalpages%", total);
    return std::move(out_);
  }

 private:
  // The prefixes count in lower case only.
  bool Prefixed(std::size_t field, std::string_view prefix) const {
    return StartsWith(records_.Columns[field], prefix);
  }
  // NULL, an empty text and a row shorter than the column list all come out as an empty string.
  std::string Value(std::size_t record, std::size_t field) const {
    const auto& row = records_.Rows[record];
    return field < row.size() && row[field] ? *row[field] : std::string();
  }

  // Fills one page from record `next` on; true when the task is finished.
  bool FillPage(std::size_t& next) {
    const bool first = out_.Pages.empty();
    std::string text = first || templates_.LaterPages.empty() ? templates_.FirstPage : templates_.LaterPages;
    for (int v = 1; v <= kTaskVariables; ++v) {
      const std::string value = v <= static_cast<int>(variables_.size()) ? variables_[v - 1] : std::string();
      // An empty value is put in too, so the placeholder vanishes from the page, unlike in file
      // names, where it stays.
      ReplaceFirst(text, "%var" + std::to_string(v) + "%", TaskValueText(value));
    }
    std::size_t placed = 0;
    const std::size_t count = records_.Rows.size();
    while (true) {
      if (next == count) {
        if (placed > 0) MakePage(text, first, true, count - 1);
        return true;
      }
      FixHeaderItems(text);
      // GroupBreaks has to stand first: it also remembers the record's header values, and that
      // must happen even while the page is still empty.
      if (GroupBreaks(text, next) && placed > 0) {
        MakePage(text, first, false, next);
        return false;
      }
      if (PlaceRecord(text, next, first)) {
        ++placed;
        ++next;
        ++out_.RecordsPlaced;
        continue;
      }
      // The page is full; a page that takes not even one record ends the task.
      MakePage(text, first, placed == 0, next);
      // A further page would fail on the same record again, so ending here keeps Run from making
      // pages forever out of a template without a usable field.
      return placed == 0;
    }
  }

  // Fixed once a field's placeholder occurs exactly once on the page.
  void FixHeaderItems(const std::string& text) {
    // Called before each record, so a field with three placeholders can still qualify once two
    // records have taken theirs. After the first hit the list stays fixed for the remaining pages.
    if (!headers_.empty()) return;
    for (std::size_t f = 0; f < placeholders_.size(); ++f)
      if (CountIgnoreCase(text, placeholders_[f]) == 1) headers_.push_back(f);
    for (std::size_t f : headers_) out_.HeaderItems.push_back(ToLower(placeholders_[f]));
  }

  // A record whose header values differ from those remembered opens a group.
  bool GroupBreaks(const std::string& text, std::size_t record) {
    std::string signature;
    // Only header fields whose placeholder is already used up on this page count. A fresh page
    // that still has them all gives an empty signature and can't break. Field 0 with the value A
    // adds "0", a tab, "A" and a tab.
    for (std::size_t f : headers_)
      if (FindIgnoreCase(text, placeholders_[f]) == std::string::npos)
        signature += std::to_string(f) + "\t" + Value(record, f) + "\t";
    if (signature.empty()) return false;
    if (remembered_.empty()) {
      remembered_ = signature;
      return false;
    }
    if (signature == remembered_) return false;
    remembered_ = signature;
    return true;
  }

  // Each field takes its first placeholder still free; a field without one is passed over. With
  // three %item% and three %price% on the page, three records fit, and the fourth returns false
  // with the text unchanged. An h_ field on a later page is filled with nothing but still counts
  // as placed.
  bool PlaceRecord(std::string& text, std::size_t record, bool firstPage) {
    bool placed = false;
    for (std::size_t f = 0; f < placeholders_.size(); ++f) {
      if (Prefixed(f, "f_") || Prefixed(f, "t_")) continue;
      const std::string value = Prefixed(f, "h_") && !firstPage ? std::string() : Value(record, f);
      if (ReplaceFirst(text, placeholders_[f], TaskValueText(value))) placed = true;
    }
    return placed;
  }

  // `current`: the last record on the last page, else the one opening the next.
  void MakePage(std::string text, bool firstPage, bool last, std::size_t current) {
    // With five records and two to a page, pages 1 and 2 close with records 2 and 4 (counted from
    // 0), the ones that open the next page, and page 3 closes with record 4, its own last.
    for (std::size_t f = 0; f < placeholders_.size(); ++f) {
      if (Prefixed(f, "f_")) ReplaceFirst(text, placeholders_[f], last ? TaskValueText(Value(current, f)) : "");
      if (Prefixed(f, "t_")) ReplaceFirst(text, placeholders_[f], last ? "" : TaskValueText(Value(current, f)));
    }
    ReplaceAllIgnoreCase(text, "%page%", std::to_string(out_.Pages.size() + 1));
    // Clears what a page that was not filled up still shows. This must come last, or the f_ and t_
    // fields would be gone before they get their values.
    for (const std::string& placeholder : placeholders_) ReplaceAllIgnoreCase(text, placeholder, "");
    out_.Pages.push_back(TaskPage{std::move(text), firstPage});
  }

  const TaskTemplates& templates_;
  const TaskRecords& records_;
  const std::vector<std::string>& variables_;
  std::vector<std::string> placeholders_;
  std::vector<std::size_t> headers_;
  std::string remembered_;
  TaskPlacement out_;
};

}  // namespace

// "50%" becomes "50\'25", the rich-text escape for the percent sign. The escape is added after
// RtfText, which would otherwise treat its backslash as part of the value.
std::string TaskValueText(std::string_view value) {
  std::string text = RtfText(value);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%') out += "\\'25";
    else out += c;
  }
  return out;
}

TaskPlacement PlaceTaskRecords(const TaskTemplates& templates, const TaskRecords& records,
                               const std::vector<std::string>& variables) {
  if (records.Rows.empty()) return {};
  return Placer(templates, records, variables).Run();
}

}  // namespace zorv
