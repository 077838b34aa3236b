// The data export of a job: the values captured for the variables of a form
// that carry the XML flag, as a table of records written as XML (header
// elements and one <item> per line item), optionally filled into an invoice
// template and also written as a tab-separated text file.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// pageList holds the pages, each followed by a TAB; a non-empty
// extraExports also writes the text files; fillTemplate fills the form's
// invoice template.
void ProcessXmlForm(Runtime& rt, const std::string& exportFile, const std::string& form, const std::string& language,
                    const std::string& pageList, const std::string& extraExports, bool fillTemplate);

std::string XmlElementLine(std::string_view element, std::string_view value);

// The element name for a variable name: bytes other than '.', digits, ':',
// letters and 0x80-0xFE become '_', runs of '_' shrink, and a name that
// starts with a digit or '.' gets a leading '_'.
std::string SanitizeXmlTagName(std::string_view name);

// One element of the client invoice schema ("inv:" names); a name holding a
// ':' becomes a group of its text before the colon with Name and Value.
// Dates of names ending in "DATE" are normalised.
std::string ClientInvoiceElement(const Process& rt, std::string_view name, std::string_view value, int indent);

// Every CR replaced by a blank.
std::string StripCarriageReturns(std::string_view text);

// The namespace of the client invoice schema.
inline constexpr std::string_view kClientInvoiceNamespace = "urn:scrivane:zorv:client-invoice";

}  // namespace zorv
