// An invoice template in the UBL style filled from the data export: %name%
// placeholders of header values anywhere, one line-item element repeated per
// item with its item values and %lineid%, amounts and dates written the
// one way electronic invoices want them.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Replaces every `placeholder` (any case) in `text` by the escaped value;
// inside an element whose start tag holds "currencyid" the value becomes an
// amount with two decimals, inside one whose tag ends in "date>" a date
// yyyy-mm-dd (read in the order of `dateSequence`).
void FormatTemplateValue(std::string& text, std::string_view placeholder, std::string_view value,
                         std::string_view dateSequence);

// Fills `templateFile` from the export file and writes the result to
// `outputFile` (which may be the export file). `lineTag` names the line-item
// element ("cac:InvoiceLine" when blank). Throws when a file cannot be read
// or written or is not well-formed XML.
void FillUblTemplate(const Process& rt, const std::string& exportFile, const std::string& templateFile,
                     std::string_view lineTag, std::string_view dateSequence, const std::string& outputFile);

// Removes `prefix` from the front of `text` when it starts with it (any
// case); the rest is then cut to 255 characters.
void StripPrefixNoCase(std::string& text, std::string_view prefix);

}  // namespace zorv
