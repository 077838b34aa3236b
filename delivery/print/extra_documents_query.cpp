#include "delivery/print/extra_documents_query.h"

#include <string>
#include <utility>
#include <vector>

#include "common/text/text_helpers.h"
#include "delivery/database/query_records.h"

namespace zorv {
namespace {

using Pair = std::pair<std::string, std::string>;

// Each row as its column and value pairs (trimmed), then an empty pair.
std::vector<Pair> ReadPairs(const QueryRecords& rows) {
  std::vector<Pair> pairs;
  for (const std::vector<std::string>& row : rows.Rows) {
    for (std::size_t c = 0; c < rows.Columns.size(); ++c)
      pairs.emplace_back(Trim(rows.Columns[c]), Trim(c < row.size() ? row[c] : std::string()));
    pairs.emplace_back();
  }
  return pairs;
}

bool IsFooter(const std::string& name) {
  return StartsWithIgnoreCase(name, "f_") || StartsWithIgnoreCase(name, "footer_");
}

std::string Placeholder(const std::string& name) { return "%" + name + "%"; }

void RemovePlaceholders(WorkingTemplate& page, const std::vector<Pair>& fields) {
  for (const auto& [name, value] : fields)
    while (FillFirstTemplateField(page, Placeholder(name), "")) {
    }
}

}  // namespace

void FillTemplateFromRows(ExtraDocumentPages& pages, const WorkingTemplate& source, const QueryRecords& rows,
                          int copies) {
  std::vector<Pair> pending = ReadPairs(rows);
  WorkingTemplate page = source;
  int pageCopies = copies;
  bool pagePlaced = false;
  std::vector<Pair> record, fields, footer;  // the record as read, its fields, the page's footer
  int recordCopies = copies;
  bool recordPlaced = false;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const auto& [name, value] = pending[i];
    if (!name.empty() || !value.empty()) {
      record.push_back(pending[i]);
      if (EqualsIgnoreCase(name, "copies")) {
        recordCopies = static_cast<int>(ToIntDef(value, 1));
      } else if (IsFooter(name)) {
        footer.push_back(pending[i]);
      } else {
        fields.push_back(pending[i]);
        if (FillFirstTemplateField(page, Placeholder(name), value)) recordPlaced = pagePlaced = true;
      }
      continue;
    }
    // The end of a record.
    const bool last = i + 1 >= pending.size();
    if (recordPlaced) {
      pageCopies = recordCopies;
      if (last) RemovePlaceholders(page, fields);
    } else if (pagePlaced) {
      // No place left on this page: the record goes on the next one.
      record.emplace_back();
      pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(i) + 1, record.begin(), record.end());
      pagePlaced = false;
      RemovePlaceholders(page, fields);
    }
    if (!recordPlaced || last) {
      pages.PrintWithCopies(page, pageCopies, footer);
      page = source;
    }
    record.clear();
    fields.clear();
    footer.clear();
    recordCopies = copies;
    recordPlaced = false;
  }
}

void PrintExtraDocumentsWithQuery(const Process& rt, JobState& job, const std::string& sqlFile,
                                  const std::string& templateList, const std::string& title,
                                  const std::string& parameters, const std::string&) {
  ExtraDocumentCall call(rt, job, templateList, title, parameters, true);
  call.ForEachTemplate([&](ExtraDocumentPages& pages, const WorkingTemplate& source) {
    // A query that failed has logged its error row; its template prints nothing.
    if (!RunExtraDocumentQuery(rt, job, sqlFile)) return;
    FillTemplateFromRows(pages, source, QueryRecordBuffer(rt, job), call.Parameters().Copies);
  });
}

}  // namespace zorv
