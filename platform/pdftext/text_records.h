// Every text run of a PDF with its page, rectangle and exact fill colour:
// the page text records the document analysis reads ("PAGE:<n>" lines and
// "REC(l,t,r,b):RGB(r,g,b):text"). Colours come from the drawing colour
// itself, so 0,2,1 stays 0,2,1.
#pragma once

#include <string>
#include <vector>

namespace zorv::pdftext {

// Record coordinates: 108 units per inch (1.5 per point), origin at the top
// left of the page as shown, y growing down.
inline constexpr double kRecordUnitsPerPoint = 1.5;

struct TextRecord {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Red = 0, Green = 0, Blue = 0;
  std::string Text;  // UTF-8
};

using PageRecords = std::vector<TextRecord>;

// One entry per page. A run is a stretch of text on one baseline in one
// colour and size; a new colour, size or direction, or a gap of more than
// one em, starts a new run; smaller gaps become one blank. Invisible text
// (an OCR layer) counts, in black. PdfTextError when the file cannot be read.
// Larger documents are read by several threads (`threads`; 0 chooses by the
// page count and the machine) with the same result as one.
std::vector<PageRecords> ExtractTextRecords(const std::string& pdfPath, const std::string& password = "",
                                            std::string* warnings = nullptr, int threads = 0);

// The records file text: "PAGE:<n>" for every page, then its records, each
// line ending in CR LF.
std::string FormatTextRecords(const std::vector<PageRecords>& pages);

// FormatTextRecords(ExtractTextRecords(...)) page by page: one piece a page,
// "PAGE:<n>" and its records, each formatted by the thread that read it.
// The pages are not put together, which for a long document would hold its
// text twice at once.
std::vector<std::string> ExtractTextRecordsPages(const std::string& pdfPath, const std::string& password = "",
                                                 std::string* warnings = nullptr, int threads = 0);

// The same put together: FormatTextRecords(ExtractTextRecords(...)).
std::string ExtractTextRecordsText(const std::string& pdfPath, const std::string& password = "",
                                   std::string* warnings = nullptr, int threads = 0);

// Pieces of text, one after the other.
std::string JoinedPages(const std::vector<std::string>& pages);

// A small PDF of text in a standard font, one line on one page: what the
// page readers read ahead of a job's document.
std::string WarmUpDocument();

// Starts the worker threads that read pages, and has each of them read a
// page of WarmUpDocument, while the job's own document is still being made.
// A thread's first document costs it far more than the next (MuPDF's fonts
// and colours set up, its heap grown): up to a quarter more time for the
// reading of 500 pages. The context made ahead (PrepareDocumentContext),
// which one of them took, is made again for the job's document.
void WarmPageReaders();

// The same on the calling thread alone, without starting the workers: for a
// job that reads a small document itself, while its data is converted.
void WarmPageReader();

}  // namespace zorv::pdftext
