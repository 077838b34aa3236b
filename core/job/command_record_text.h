// The text form of the delivery records, for the places where a person reads
// them (zorvtool analyse, debug logs). It keeps the lists' familiar layout:
//
//   form run    "1"|"0" FF LL                          TAB page ...
//   e-mail      FF LL recipients                       TAB page ...
//   fax         FF LL number TAB company TAB attention TAB subject  TAB page ...
//   overlay     order(4 digits) overlay                TAB page ...
//   attachment  path                                   TAB page ...
//   print       FF LL printer-entry [FF] form-run "|" lh1 "|" lh2 "|" lh3 "|" copies  TAB page ...
//   archive     FF LL target "|" program "|" parameters "|" lh1 "|" lh2 "|" lh3 "|" 0|1 ["|" arguments]  TAB page ...
//               (an extra document's parameters: printer [BEL] copies [BEL] tray; the
//               program's arguments, when there are any, separated by [BEL])
//   barcode     destination ":" page TAB left TAB top TAB right TAB bottom TAB %variable% TAB definition TAB value
//
// FF is the form, LL the language. A page that ends a document is followed by
// TAB [EOP] TAB. Inside a field a backslash escapes what would read as a
// separator: "\\", "\|", "\t", "\n", "\r", "\xHH" for other control bytes and
// bytes that never occur in UTF-8 (0xF8-0xFF), "\[" before "FF]", "BEL]" or
// "EOP]". A form or language that is not two letters or digits, or an order
// outside 0-9999, is written "\{" value "}".
//
// ReadRecordText reads exactly what RecordText writes, so that a value holding
// a separator never moves another field.
#pragma once

#include <string>
#include <string_view>

#include "core/job/command_records.h"

namespace zorv {

std::string RecordText(const FormRunRecord& record);
std::string RecordText(const EmailRecord& record);
std::string RecordText(const FaxRecord& record);
std::string RecordText(const OverlayRecord& record);
std::string RecordText(const AttachmentRecord& record);
std::string RecordText(const PrintRecord& record);
std::string RecordText(const ArchiveRecord& record);
std::string RecordText(const BarcodeCommand& record);

// False (and `record` unspecified) when `text` is not a record of that kind.
bool ReadRecordText(std::string_view text, FormRunRecord& record);
bool ReadRecordText(std::string_view text, EmailRecord& record);
bool ReadRecordText(std::string_view text, FaxRecord& record);
bool ReadRecordText(std::string_view text, OverlayRecord& record);
bool ReadRecordText(std::string_view text, AttachmentRecord& record);
bool ReadRecordText(std::string_view text, PrintRecord& record);
bool ReadRecordText(std::string_view text, ArchiveRecord& record);
bool ReadRecordText(std::string_view text, BarcodeCommand& record);

// One field value written as inside a record, for lines that show fields
// one by one.
std::string RecordFieldText(std::string_view value);
// An archive record's parameters field as written inside the record.
std::string ArchiveParametersText(const ArchiveRecord& record);

}  // namespace zorv
