// An open MuPDF document with its own context, dropped on scope exit.
#pragma once

#include <mupdf/fitz.h>

#include <memory>
#include <stdexcept>
#include <string>

struct pdf_document;

namespace zorv::pdftext {

class PdfTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A document file's bytes, read once and shared by the copies of the document
// that several threads read. MuPDF reads a file piece by piece, a seek and a
// read each: some 20,000 system calls for 500 pages read on 8 threads.
using DocumentBytes = std::shared_ptr<const std::string>;

class MupdfDocument {
 public:
  // PdfTextError when the file cannot be opened or the password is wrong.
  // Without `bytes`, a file of up to 64 MiB is read whole first; a larger
  // one MuPDF reads as it goes.
  MupdfDocument(const std::string& path, const std::string& password, DocumentBytes bytes = nullptr);
  ~MupdfDocument();
  MupdfDocument(const MupdfDocument&) = delete;
  MupdfDocument& operator=(const MupdfDocument&) = delete;

  fz_context* context() const { return ctx_; }
  fz_document* document() const { return doc_; }
  int pageCount() const { return pages_; }
  // The file's bytes, for a copy of the document; null when MuPDF reads the file.
  const DocumentBytes& bytes() const { return bytes_; }
  // MuPDF's warnings, one a line.
  const std::string& warnings() const { return warnings_; }
  // The warnings so far, repeats counted, and the list emptied.
  std::string TakeWarnings();
  // Has pages looked up in a map of the page tree, made once, where it
  // finds every page the document counts: otherwise MuPDF walks the tree for
  // each page, and the kids of one flat list (Ghostscript writes one) are
  // passed again and again, some 125,000 steps for the pages of 500.
  void MapPages();
  // Whether a page found in the map holds a reference to its object that
  // MuPDF never drops: the page's reader drops it.
  bool lookupKeepsPage() const { return lookupKeepsPage_; }

 private:
  DocumentBytes bytes_;  // first: it outlives the document that reads it
  fz_context* ctx_ = nullptr;
  fz_document* doc_ = nullptr;
  int pages_ = 0;
  bool pagesMapped_ = false;
  bool lookupKeepsPage_ = false;
  std::string warnings_;

  bool LearnLookupKeeps(pdf_document* pdf);
};

// Whether the name ends in ".pdf", of any case.
bool EndsWithPdf(const std::string& name);

// Makes the context of the next document opened in this process ahead of
// it, where that costs nobody waiting (the job program loads this library
// beside the conversion of the job's document): made when the document
// opened, a fresh context held a one-page job up by one to two
// milliseconds, most of it its cache's table touched for the first time.
// At most one is kept; the next MupdfDocument takes it.
void PrepareDocumentContext();

// A loaded page, dropped on scope exit.
class MupdfPage {
 public:
  MupdfPage(const MupdfDocument& doc, int index);  // PdfTextError on failure
  ~MupdfPage();
  MupdfPage(const MupdfPage&) = delete;
  MupdfPage& operator=(const MupdfPage&) = delete;
  fz_page* get() const { return page_; }

 private:
  fz_context* ctx_;
  fz_page* page_ = nullptr;
};

}  // namespace zorv::pdftext
