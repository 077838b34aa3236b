// Option texts that follow from settings. Each is worked out from the
// settings whenever it is read, so an edit in the console or a company
// switch takes effect at once; nothing is kept beside the settings.
#pragma once

#include <string>

#include "core/settings/settings.h"

namespace zorv {

// How letterheads and watermarks are laid on the pages: "background" (under
// the page) or "stamp" (over it).
std::string LetterheadMode(const Settings& s);
std::string WatermarkMode(const Settings& s);
// The first word of the character table, lower case ("iso-8859-1", "utf-8").
std::string XmlTextEncoding(const Settings& s);
// Ghostscript options: "-dPDFFitPage " or empty; "-dPDFX=true", "-dPDFA" or
// empty; " -dEmbedAllFonts=true " or empty.
std::string GhostscriptFitOption(const Settings& s);
std::string PdfxOption(const Settings& s);
std::string PDFEmbedX(const Settings& s);
// The Ghostscript quality of the checked radio button ("screen", "ebook",
// "printer", "prepress"); "printer" when none is checked.
std::string PdfQuality(const Settings& s);

// The domain of the mail-to-fax gateway ("@fax.example.com") when fax numbers
// go to one; empty otherwise.
std::string MailToFaxDomain(const Settings& s);
// Whether the current form reads any barcode type.
bool ReadsBarcodes(const Settings& s);

}  // namespace zorv
