// Command records and the command lists: what document analysis hands to the
// delivery passes. A record is a head, then each page after a TAB:
//
//   FormSwitchList           "1"|"0" FF LL                       TAB page ...
//   EmailCommandList         FF LL recipients                    TAB page ...
//   FaxCommandList           FF LL number TAB company TAB attention TAB subject TAB page ...
//   OverlayCommandList       order(4 digits) overlay-file        TAB page ...
//   ExtraAttachmentList      attachment path (lower case)        TAB page ...
//   PrintCommandList,
//   ReducedPrintCommandList  FF LL printer-entry 0xFF run-index "|" lh1 "|" lh2 "|" lh3 "|" copies  TAB page ...
//   ArchiveCommandList       FF LL target "|" program "|" parameters "|" lh1 "|" lh2 "|" lh3 "|" store-mode  TAB page ...
//
// FF is the form ("01".."99"), LL the language. A page occurs once in a
// record and pages ascend. In the form-switch, e-mail and fax lists a page
// that carried "EOP" is followed by the mark TAB 0xFF TAB; an e-mail or fax
// record holding the mark is closed, later pages start a new record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/job_state.h"

namespace zorv {

inline constexpr std::string_view kEopMark = "\t\xFF\t";
inline constexpr char kRecordFieldSeparator = '|';
inline constexpr char kPrintRunSeparator = '\xFF';

void ClearCommandLists(CommandLists& lists);

// Heads of the records of each list.
std::string FormSwitchHead(bool allPages, std::string_view form, std::string_view language);
// The recipients in lower case, every "/" written as "{079}".
std::string EmailRecordHead(std::string_view form, std::string_view language, std::string_view recipients);
// `number` as the caller reduced it to the characters of a phone number.
std::string FaxRecordHead(std::string_view form, std::string_view language, std::string_view number,
                          std::string_view company, std::string_view attention, std::string_view subject);
std::string OverlayRecordHead(int order, std::string_view overlay);
std::string AttachmentRecordHead(std::string_view path);
std::string PrintRecordHead(std::string_view form, std::string_view language, std::string_view printerEntry,
                            int formRunIndex, std::string_view letterhead1, std::string_view letterhead2,
                            std::string_view letterhead3, int copies);
std::string ArchiveRecordHead(std::string_view form, std::string_view language, std::string_view target,
                              std::string_view program, std::string_view parameters, std::string_view letterhead1,
                              std::string_view letterhead2, std::string_view letterhead3, bool append);

// How the writers file page `page` (the rules each list keeps).
// Form switches: the record of the same head, or one of the same prefix that
// starts with this page (it takes the new head).
void FileFormSwitchPage(std::vector<std::string>& list, const std::string& head, int page, bool eop);
// E-mail and fax records: the first record of the head without an EOP mark.
void FileRecipientPage(std::vector<std::string>& list, const std::string& head, int page, bool eop);
// Attachments: the record of the path, with or without its "(s)"/"(a)" marker.
void FileAttachmentPage(std::vector<std::string>& list, const std::string& path, int page);
// Overlays: the record holding order + name + TAB.
void FileOverlayPage(std::vector<std::string>& list, int order, const std::string& overlay, int page);
// Archive: any record of the same head.
void FileArchivePage(std::vector<std::string>& list, const std::string& head, int page);
// Print lists: the last record, when it has the same head and no EOP mark was
// passed since (`eopPassed` is cleared when a new record starts).
void FilePrintPage(std::vector<std::string>& list, const std::string& head, int page, bool& eopPassed);

// The text before the first TAB.
std::string RecordHead(std::string_view record);
// A fax record's head holds four fields; every other record's one.
inline constexpr int kFaxHeadFields = 4;
// The pages of a record, EOP marks ignored.
std::vector<int> RecordPages(std::string_view record, int headFields = 1);
// The pages cut into documents at each EOP mark.
std::vector<std::vector<int>> RecordDocuments(std::string_view record, int headFields = 1);
bool HasEopMark(std::string_view record);

// A list as a text file, one item a line (CR LF), and back.
std::vector<std::string> LoadTextList(const std::string& path);
void SaveTextList(const std::string& path, const std::vector<std::string>& list);

}  // namespace zorv
