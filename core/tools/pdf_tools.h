// Small questions to the PDF tools and rewrites of a PDF, so that the
// pipeline and the delivery steps need not build these tool lines themselves.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/runtime.h"
#include "platform/pdf/pdftk_request.h"

namespace zorv {

// The page count from pdftk's data dump: 1 when the dump is missing or has
// no "NumberOfPages:" line, 999999 when its number is not one. Throws when
// the dump exists but cannot be read three times.
int PdfPageCount(const Process& rt, JobState& job, const std::string& pdf);

// PdfPageCount of the document as it is when this is made, its data dump
// made on a worker thread (RunOnWorker), else on a thread of its own, so
// that the job goes on meanwhile; Finish gives the count, and leaves the
// job's state, as PdfPageCount would have. A plain document is counted
// without the PDF library and without a dump: a small one at once.
// Where the dump cannot go ahead as the tool runner would make it (tool lines
// traced into the log, a parameter text the runner would stage, a document
// that cannot be read or is large) the count is taken at once through
// PdfPageCount.
// The thread shares nothing with the job: it has the document's bytes and
// the parsed request, and writes only the dump file.
class PdfPageCountAhead {
 public:
  PdfPageCountAhead(const Process& rt, JobState& job, const std::string& pdf);
  ~PdfPageCountAhead();
  PdfPageCountAhead(const PdfPageCountAhead&) = delete;
  PdfPageCountAhead& operator=(const PdfPageCountAhead&) = delete;
  int Finish(const Process& rt, JobState& job);

 private:
  std::string dump_;
  std::optional<int> count_;
  std::optional<int> plain_;              // a plain document's count
  std::future<std::optional<int>> run_;  // the count of a plain document, or nothing: the dump is written
  std::jthread thread_;  // the count's own thread, where no worker took it
};

// The count of a dump text: the first "NumberOfPages:" line's number from its
// 15th character on (999999 when not a number); 1 without such a line.
int PageCountFromDump(std::string_view dump);

// The page count an untraced dump_data request would give, where its one
// document is plain enough to count without the PDF library (what the
// converter writes is): nothing otherwise. A document whose bytes are those
// last counted (here or ahead) is not counted again.
std::optional<int> PlainDumpPageCount(const pdf::PdftkRequest& request);

// Rewrites the PDF in place through Ghostscript; a failed run leaves it as it was.
void RedistillPdf(const Process& rt, JobState& job, const std::string& pdf);

// The PDF's text: mode 0 raw, 2 raw without page breaks, 1 (and any other
// mode but 99) laid out and wrapped as HTML, 99 the visible text of the
// records without the command colour. Empty for a path not ending in ".pdf"
// or when the tool leaves nothing.
std::string ExtractPdfText(const Process& rt, JobState& job, const std::string& pdf, int mode);

// The character set for the text extractor: XmlTextEncoding when it is an
// ISO 8859 set; "UTF-8" otherwise.
std::string TextExtractorEncoding(const Settings& s);

// The name with ".pdf" appended unless it ends in ".pdf" or ".tif" (any
// case) or is blank.
std::string EnsurePdfExtension(std::string_view name);

// The last `count` characters (all of a shorter text).
std::string RightChars(std::string_view text, std::size_t count);

}  // namespace zorv
