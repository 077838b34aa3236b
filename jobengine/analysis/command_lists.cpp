#include "jobengine/analysis/command_lists.h"

#include <algorithm>

#include "common/text/text_helpers.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/analysis/page_text_records.h"

namespace zorv {
namespace {

// Every field but the pages equal.
template <class Record>
bool SameHead(const Record& entry, const Record& head) {
  Record key = head;
  key.Pages = entry.Pages;
  return key == entry;
}

bool HasPage(const std::vector<int>& pages, int page) {
  return std::find(pages.begin(), pages.end(), page) != pages.end();
}

bool HasPage(const std::vector<RecordPage>& pages, int page) {
  return std::any_of(pages.begin(), pages.end(), [page](const RecordPage& p) { return p.Number == page; });
}

void AddPage(std::vector<int>& pages, int page) {
  if (!HasPage(pages, page)) pages.push_back(page);
}

// The mark goes behind the record's last page, as the page being filed is
// always the last one analysed.
void AddPage(std::vector<RecordPage>& pages, int page, bool eop) {
  if (!HasPage(pages, page)) pages.push_back({page, false});
  if (eop) pages.back().EndsDocument = true;
}

template <class Record>
void FileRecipient(std::vector<Record>& list, const Record& head, int page, bool eop) {
  for (Record& entry : list) {
    if (IsClosed(entry.Pages) || !SameHead(entry, head)) continue;
    AddPage(entry.Pages, page, eop);
    return;
  }
  list.push_back(head);
  list.back().Pages.clear();
  AddPage(list.back().Pages, page, eop);
}

}  // namespace

void ClearCommandLists(CommandLists& l) { l = CommandLists{}; }

FormRunRecord FormSwitchHead(bool allPages, std::string_view form, std::string_view language) {
  return {allPages, std::string(form), std::string(language), {}};
}

EmailRecord EmailRecordHead(std::string_view form, std::string_view language, std::string_view recipients) {
  std::string value = ToLower(recipients);
  ReplaceAllExact(value, "/", "{079}");
  return {std::string(form), std::string(language), value, {}};
}

FaxRecord FaxRecordHead(std::string_view form, std::string_view language, std::string_view number,
                        std::string_view company, std::string_view attention, std::string_view subject) {
  return {std::string(form),    std::string(language),  ToLower(number), std::string(company),
          std::string(attention), std::string(subject), {}};
}

void FileFormSwitchPage(std::vector<FormRunRecord>& list, const FormRunRecord& head, int page, bool eop) {
  for (FormRunRecord& entry : list) {
    bool use = SameHead(entry, head);
    if (!use && entry.AllPages == head.AllPages && !entry.Pages.empty() && entry.Pages.front().Number == page) {
      entry.Form = head.Form;
      entry.Language = head.Language;
      use = true;
    }
    if (!use) continue;
    AddPage(entry.Pages, page, eop);
    return;
  }
  list.push_back(head);
  list.back().Pages.clear();
  AddPage(list.back().Pages, page, eop);
}

void FileRecipientPage(std::vector<EmailRecord>& list, const EmailRecord& head, int page, bool eop) {
  FileRecipient(list, head, page, eop);
}

void FileRecipientPage(std::vector<FaxRecord>& list, const FaxRecord& head, int page, bool eop) {
  FileRecipient(list, head, page, eop);
}

void FileAttachmentPage(std::vector<AttachmentRecord>& list, const std::string& path, int page) {
  // One record per file, whatever case the document spelled it in; the path
  // itself keeps the case it came with.
  const std::string key = ToLower(path);
  for (AttachmentRecord& entry : list) {
    if (ToLower(StoredAttachmentName(entry.Path)) != key) continue;
    AddPage(entry.Pages, page);
    return;
  }
  list.push_back({path, {page}});
}

void FileOverlayPage(std::vector<OverlayRecord>& list, int order, const std::string& overlay, int page) {
  for (OverlayRecord& entry : list) {
    if (entry.Order != order || entry.Overlay != overlay) continue;
    AddPage(entry.Pages, page);
    return;
  }
  list.push_back({order, overlay, {page}});
}

void FileArchivePage(std::vector<ArchiveRecord>& list, const ArchiveRecord& head, int page) {
  for (ArchiveRecord& entry : list) {
    if (!SameHead(entry, head)) continue;
    AddPage(entry.Pages, page);
    return;
  }
  list.push_back(head);
  list.back().Pages = {page};
}

void FilePrintPage(std::vector<PrintRecord>& list, const PrintRecord& head, int page, bool& eopPassed) {
  if (!list.empty() && !eopPassed && SameHead(list.back(), head)) {
    AddPage(list.back().Pages, page);
    return;
  }
  list.push_back(head);
  list.back().Pages = {page};
  eopPassed = false;
}

std::vector<int> PageNumbers(const std::vector<RecordPage>& pages) {
  std::vector<int> numbers;
  for (const RecordPage& p : pages) numbers.push_back(p.Number);
  return numbers;
}

std::vector<std::vector<int>> PageDocuments(const std::vector<RecordPage>& pages) {
  std::vector<std::vector<int>> documents(1);
  for (const RecordPage& p : pages) {
    documents.back().push_back(p.Number);
    if (p.EndsDocument) documents.emplace_back();
  }
  if (documents.back().empty()) documents.pop_back();
  return documents;
}

bool IsClosed(const std::vector<RecordPage>& pages) {
  return std::any_of(pages.begin(), pages.end(), [](const RecordPage& p) { return p.EndsDocument; });
}

std::vector<std::string> LoadTextList(const std::string& path) { return ReadRecordLines(path); }

void SaveTextList(const std::string& path, const std::vector<std::string>& list) { WriteRecordLines(path, list); }

}  // namespace zorv
