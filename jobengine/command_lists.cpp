#include "jobengine/command_lists.h"

#include <algorithm>

#include "common/text_helpers.h"
#include "jobengine/page_text_records.h"

namespace zorv {
namespace {

const std::string kTab = "\t";

// Whether `page` is already among the pages that follow the head (the
// head's own fields, such as a fax attention of "5", never count).
bool HasPage(const std::string& record, std::size_t headLength, int page) {
  headLength = std::min(headLength, record.size());
  const bool headEndsInTab = headLength > 0 && record[headLength - 1] == '\t';
  const std::string pages = (headEndsInTab ? kTab : std::string()) + record.substr(headLength) + kTab;
  return pages.find(kTab + std::to_string(page) + kTab) != std::string::npos;
}

void AppendPage(std::string& record, std::size_t headLength, int page) {
  if (!HasPage(record, headLength, page)) record += kTab + std::to_string(page);
}

std::string Lower(std::string_view text) { return ToLower(text); }

// Everything after `fields` TAB-separated head fields.
std::string_view PageList(std::string_view record, int fields) {
  std::size_t at = 0;
  for (int i = 0; i < fields; ++i) {
    at = record.find('\t', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  return record.substr(at);
}

std::vector<int> Pages(std::string_view list) {
  std::vector<int> pages;
  std::string rest(list);
  while (!rest.empty()) {
    const std::string field = SplitFirst(rest, "\t");
    if (IsInteger(field)) pages.push_back(static_cast<int>(ToIntDef(field, 0)));
  }
  return pages;
}

}  // namespace

void ClearCommandLists(CommandLists& l) { l = CommandLists{}; }

std::string FormSwitchHead(bool allPages, std::string_view form, std::string_view language) {
  return std::string(allPages ? "1" : "0") + std::string(form) + std::string(language);
}

std::string EmailRecordHead(std::string_view form, std::string_view language, std::string_view recipients) {
  std::string value = Lower(recipients);
  ReplaceAllExact(value, "/", "{079}");
  return std::string(form) + std::string(language) + value + kTab;
}

std::string FaxRecordHead(std::string_view form, std::string_view language, std::string_view number,
                          std::string_view company, std::string_view attention, std::string_view subject) {
  return std::string(form) + std::string(language) + Lower(number) + kTab + std::string(company) + kTab +
         std::string(attention) + kTab + std::string(subject) + kTab;
}

std::string OverlayRecordHead(int order, std::string_view overlay) {
  return std::to_string(10000 + order).substr(1) + std::string(overlay);
}

std::string AttachmentRecordHead(std::string_view path) { return std::string(path) + kTab; }

std::string PrintRecordHead(std::string_view form, std::string_view language, std::string_view printerEntry,
                            int formRunIndex, std::string_view letterhead1, std::string_view letterhead2,
                            std::string_view letterhead3, int copies) {
  const std::string bar(1, kRecordFieldSeparator);
  return std::string(form) + std::string(language) + std::string(printerEntry) + kPrintRunSeparator +
         std::to_string(formRunIndex) + bar + std::string(letterhead1) + bar + std::string(letterhead2) + bar +
         std::string(letterhead3) + bar + std::to_string(copies);
}

std::string ArchiveRecordHead(std::string_view form, std::string_view language, std::string_view target,
                              std::string_view program, std::string_view parameters, std::string_view letterhead1,
                              std::string_view letterhead2, std::string_view letterhead3, bool append) {
  const std::string bar(1, kRecordFieldSeparator);
  return std::string(form) + std::string(language) + std::string(target) + bar + std::string(program) + bar +
         std::string(parameters) + bar + std::string(letterhead1) + bar + std::string(letterhead2) + bar +
         std::string(letterhead3) + bar + (append ? "1" : "0");
}

void FileFormSwitchPage(std::vector<std::string>& list, const std::string& head, int page, bool eop) {
  const std::size_t n = head.size();
  for (std::string& entry : list) {
    bool use = entry.compare(0, n, head) == 0 && (entry.size() == n || entry[n] == '\t');
    if (!use && !head.empty() && entry.compare(0, 1, head, 0, 1) == 0) {
      std::string rest = entry;
      SplitFirst(rest, "\t");
      if (ToIntDef(SplitFirst(rest, "\t"), -1) == page) {
        entry = head + entry.substr(entry.find('\t'));
        use = true;
      }
    }
    if (!use) continue;
    AppendPage(entry, n, page);
    if (eop) entry += kEopMark;
    return;
  }
  list.push_back(head + kTab + std::to_string(page) + (eop ? std::string(kEopMark) : std::string()));
}

void FileRecipientPage(std::vector<std::string>& list, const std::string& head, int page, bool eop) {
  for (std::string& entry : list) {
    if (!entry.starts_with(head) || HasEopMark(entry)) continue;
    AppendPage(entry, head.size(), page);
    if (eop) entry += kEopMark;
    return;
  }
  list.push_back(head + std::to_string(page) + (eop ? std::string(kEopMark) : std::string()));
}

void FileAttachmentPage(std::vector<std::string>& list, const std::string& path, int page) {
  const std::string head = AttachmentRecordHead(path);
  // One record per file, whatever case the document spelled it in; the path
  // itself keeps the case it came with.
  const std::string key = Lower(head);
  for (std::string& entry : list) {
    std::string plain = Lower(entry);
    ReplaceAllExact(plain, "(s).", ".");
    ReplaceAllExact(plain, "(a).", ".");
    if (!plain.starts_with(key)) continue;
    AppendPage(entry, entry.find('\t') + 1, page);
    return;
  }
  list.push_back(head + std::to_string(page));
}

void FileOverlayPage(std::vector<std::string>& list, int order, const std::string& overlay, int page) {
  const std::string head = OverlayRecordHead(order, overlay);
  for (std::string& entry : list) {
    const std::size_t at = entry.find(head + kTab);
    if (at == std::string::npos) continue;
    AppendPage(entry, entry.find('\t'), page);
    return;
  }
  list.push_back(head + kTab + std::to_string(page));
}

void FileArchivePage(std::vector<std::string>& list, const std::string& head, int page) {
  for (std::string& entry : list) {
    if (RecordHead(entry) != head) continue;
    AppendPage(entry, head.size(), page);
    return;
  }
  list.push_back(head + kTab + std::to_string(page));
}

void FilePrintPage(std::vector<std::string>& list, const std::string& head, int page, bool& eopPassed) {
  if (!list.empty() && !eopPassed && RecordHead(list.back()) == head) {
    AppendPage(list.back(), head.size(), page);
    return;
  }
  list.push_back(head + kTab + std::to_string(page));
  eopPassed = false;
}

std::string RecordHead(std::string_view record) { return std::string(record.substr(0, record.find('\t'))); }

bool HasEopMark(std::string_view record) { return record.find(kEopMark) != std::string_view::npos; }

std::vector<int> RecordPages(std::string_view record, int headFields) {
  std::string list(PageList(record, headFields));
  ReplaceAllExact(list, kEopMark, kTab);
  return Pages(list);
}

std::vector<std::vector<int>> RecordDocuments(std::string_view record, int headFields) {
  std::vector<std::vector<int>> documents;
  std::string rest(PageList(record, headFields));
  while (!rest.empty()) {
    std::vector<int> pages = Pages(SplitFirst(rest, kEopMark));
    if (!pages.empty()) documents.push_back(std::move(pages));
  }
  return documents;
}

std::vector<std::string> LoadTextList(const std::string& path) { return ReadRecordLines(path); }

void SaveTextList(const std::string& path, const std::vector<std::string>& list) { WriteRecordLines(path, list); }

}  // namespace zorv
