// The command lists: how document analysis files each page into the record of
// its destination. The records are core/job/command_records.h; their text form,
// for people, core/job/command_record_text.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/job/job_state.h"

namespace zorv {

void ClearCommandLists(CommandLists& lists);

// Records without pages that hold the head fields a page is filed under.
FormRunRecord FormSwitchHead(bool allPages, std::string_view form, std::string_view language);
// The recipients in lower case, every "/" written as "{079}".
EmailRecord EmailRecordHead(std::string_view form, std::string_view language, std::string_view recipients);
// `number` as the caller reduced it to the characters of a phone number.
FaxRecord FaxRecordHead(std::string_view form, std::string_view language, std::string_view number,
                        std::string_view company, std::string_view attention, std::string_view subject);

// How the writers file page `page` (the rules each list keeps). A page occurs
// once in a record; a page that carried "EOP" (`eop`) ends a document.
// Form switches: the record of the same head, or one of the same prefix that
// starts with this page (it takes the new form and language).
void FileFormSwitchPage(std::vector<FormRunRecord>& list, const FormRunRecord& head, int page, bool eop);
// E-mail and fax records: the first record of the head that is not closed.
void FileRecipientPage(std::vector<EmailRecord>& list, const EmailRecord& head, int page, bool eop);
void FileRecipientPage(std::vector<FaxRecord>& list, const FaxRecord& head, int page, bool eop);
// Attachments: the record of the path in any letter case, with or without
// its "(s)"/"(a)" marker.
void FileAttachmentPage(std::vector<AttachmentRecord>& list, const std::string& path, int page);
// Overlays: the record of the same order and overlay.
void FileOverlayPage(std::vector<OverlayRecord>& list, int order, const std::string& overlay, int page);
// Archive: any record of the same head.
void FileArchivePage(std::vector<ArchiveRecord>& list, const ArchiveRecord& head, int page);
// Print lists: the last record, when it has the same head and no EOP mark was
// passed since (`eopPassed` is cleared when a new record starts).
void FilePrintPage(std::vector<PrintRecord>& list, const PrintRecord& head, int page, bool& eopPassed);

// The page numbers, EOP marks ignored.
std::vector<int> PageNumbers(const std::vector<RecordPage>& pages);
// The pages cut into documents after each page that ends one.
std::vector<std::vector<int>> PageDocuments(const std::vector<RecordPage>& pages);
// An e-mail or fax record is closed once a page of it ended a document.
bool IsClosed(const std::vector<RecordPage>& pages);

// A list as a text file, one item a line (CR LF), and back.
std::vector<std::string> LoadTextList(const std::string& path);
void SaveTextList(const std::string& path, const std::vector<std::string>& list);

}  // namespace zorv
