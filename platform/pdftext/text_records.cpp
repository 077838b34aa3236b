// Pages read into text records, each by the content-stream reader where it
// can and otherwise by drawing it through the exact-colour device, on as
// many threads as pay off.
#include "platform/pdftext/text_records.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <memory>

#include "platform/pdftext/content_text.h"
#include "platform/pdftext/host.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/page_workers.h"
#include "platform/pdftext/record_builder.h"
#include "platform/pdftext/records_device.h"

namespace zorv::pdftext {
namespace {

struct PageOutcome {
  PageRecords records;
  std::string text;          // the page's lines of the records file, when asked for
  std::string failure;       // why the page ended early: it keeps what was read before
  std::string warnings;      // MuPDF's, while the page was read
  std::exception_ptr error;  // the page could not be loaded at all
};

PageOutcome ReadPage(MupdfDocument& doc, int index) {
  PageOutcome outcome;
  try {
    fz_context* ctx = doc.context();
    MupdfPage page(doc, index);
    RecordBuilder records;
    int read = 0;
    int failed = 0;
    fz_var(read);
    fz_var(failed);
    fz_var(records);
    fz_try(ctx) {
      records.SetBounds(fz_bound_page(ctx, page.get()));
      read = ReadContentText(ctx, page.get(), records);
    }
    fz_catch(ctx) { read = 0; }
    if (!read) {
      records = RecordBuilder();
      fz_try(ctx) {
        records.SetBounds(fz_bound_page(ctx, page.get()));
        DrawPageText(ctx, page.get(), records);
      }
      fz_catch(ctx) { failed = 1; }
    }
    if (failed) outcome.failure = "page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx) + "\n";
    outcome.records = records.Finish();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.warnings = doc.TakeWarnings();
  return outcome;
}

// Warnings kept as one collector would keep them: lines are added until the
// text reaches 64 KiB.
void AppendWarnings(std::string& into, const std::string& lines) {
  std::size_t at = 0;
  while (at < lines.size() && into.size() < 64 * 1024) {
    std::size_t end = lines.find('\n', at);
    end = end == std::string::npos ? lines.size() : end + 1;
    into.append(lines, at, end - at);
    at = end;
  }
}

// Every page read by up to `threads` threads (0: as many as pay off);
// `finish` runs on the thread that read the page, while its records are
// still in that core's cache. The warnings of opening go to `openWarnings`.
std::vector<PageOutcome> ReadAllPages(const std::string& pdfPath, const std::string& password, int threads,
                                      std::string& openWarnings, void (*finish)(PageOutcome&, int)) {
  MupdfDocument doc(pdfPath, password);
  openWarnings = doc.TakeWarnings();
  std::vector<PageOutcome> outcomes(static_cast<std::size_t>(doc.pageCount()));
  ForEachPage(doc, pdfPath, password, threads > 0 ? threads : PageThreads(doc.pageCount()),
              [&](MupdfDocument& own, int index) {
                PageOutcome& page = outcomes[static_cast<std::size_t>(index)];
                page = ReadPage(own, index);
                if (finish) finish(page, index);
              });
  return outcomes;
}

// Hands each page to `take` in page order, and the failures and warnings as
// one thread reading page after page has them. A page that could not be
// loaded at all throws, with the failures before it told.
template <typename Take>
void CollectPages(std::vector<PageOutcome>& outcomes, std::string mupdfWarnings, std::string* warnings, Take take) {
  std::string failures;
  for (PageOutcome& page : outcomes) {
    if (page.error) {
      if (warnings) *warnings += failures;
      std::rethrow_exception(page.error);
    }
    failures += page.failure;
    AppendWarnings(mupdfWarnings, page.warnings);
    take(page);
  }
  if (warnings) *warnings += failures + mupdfWarnings;
}

// Characters `value` takes written in decimal.
std::size_t DecimalLength(int value) {
  char digits[16];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

// One page's part of the records file. The pages are held until the text is
// sorted, so each takes exactly the room its lines need.
void AppendPageRecords(std::string& out, int pageNumber, const PageRecords& records) {
  // "PAGE:" n CR LF; per record "REC(" l "," t "," r "," b "):RGB(" r "," g "," b "):" text CR LF.
  std::size_t size = 7 + DecimalLength(pageNumber);
  for (const TextRecord& r : records)
    size += 19 + DecimalLength(r.Left) + DecimalLength(r.Top) + DecimalLength(r.Right) + DecimalLength(r.Bottom) +
            DecimalLength(r.Red) + DecimalLength(r.Green) + DecimalLength(r.Blue) + r.Text.size();
  out.reserve(out.size() + size);
  // A line's head is put together on the stack and added in one piece.
  char head[160];
  char* const end = head + sizeof head;
  auto put = [](char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); };
  auto number = [end](char* at, int value) { return std::to_chars(at, end, value).ptr; };
  char* at = put(head, "PAGE:");
  at = number(at, pageNumber);
  at = put(at, "\r\n");
  out.append(head, at);
  for (const TextRecord& r : records) {
    at = put(head, "REC(");
    at = put(number(at, r.Left), ",");
    at = put(number(at, r.Top), ",");
    at = put(number(at, r.Right), ",");
    at = put(number(at, r.Bottom), "):RGB(");
    at = put(number(at, r.Red), ",");
    at = put(number(at, r.Green), ",");
    at = put(number(at, r.Blue), "):");
    out.append(head, at);
    out += r.Text;
    out.append("\r\n", 2);
  }
}

}  // namespace

std::vector<PageRecords> ExtractTextRecords(const std::string& pdfPath, const std::string& password,
                                            std::string* warnings, int threads) {
  std::string openWarnings;
  std::vector<PageOutcome> outcomes = ReadAllPages(pdfPath, password, threads, openWarnings, nullptr);
  std::vector<PageRecords> pages;
  pages.reserve(outcomes.size());
  CollectPages(outcomes, std::move(openWarnings), warnings,
               [&](PageOutcome& page) { pages.push_back(std::move(page.records)); });
  return pages;
}

std::vector<std::string> ExtractTextRecordsPages(const std::string& pdfPath, const std::string& password,
                                                 std::string* warnings, int threads) {
  std::string openWarnings;
  // Formatted by the threads that read the pages: put together afterwards on
  // one thread, the records of 500 pages took some 10 ms.
  std::vector<PageOutcome> outcomes =
      ReadAllPages(pdfPath, password, threads, openWarnings, [](PageOutcome& page, int index) {
        AppendPageRecords(page.text, index + 1, page.records);
        page.records = PageRecords();
      });
  std::vector<std::string> pages;
  pages.reserve(outcomes.size());
  CollectPages(outcomes, std::move(openWarnings), warnings,
               [&](PageOutcome& page) { pages.push_back(std::move(page.text)); });
  return pages;
}

std::string ExtractTextRecordsText(const std::string& pdfPath, const std::string& password, std::string* warnings,
                                   int threads) {
  return JoinedPages(ExtractTextRecordsPages(pdfPath, password, warnings, threads));
}

std::string JoinedPages(const std::vector<std::string>& pages) {
  std::size_t size = 0;
  for (const std::string& page : pages) size += page.size();
  std::string text;
  text.reserve(size);
  for (const std::string& page : pages) text += page;
  return text;
}

std::string WarmUpDocument() {
  // The cross-reference entries are 20 bytes each, ending in CR LF.
  return "%PDF-1.4\n"
      "1 0 obj\n"
      "<< /Type /Catalog /Pages 2 0 R >>\n"
      "endobj\n"
      "2 0 obj\n"
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n"
      "endobj\n"
      "3 0 obj\n"
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
      "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>\n"
      "endobj\n"
      "4 0 obj\n"
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n"
      "endobj\n"
      "5 0 obj\n"
      "<< /Length 69 >>\n"
      "stream\n"
      "BT /F1 10 Tf 0 0.2 0.4 rg 72 720 Td (Scrivane ZORV 0123456789) Tj ET\n"
      "endstream\n"
      "endobj\n"
      "xref\n"
      "0 6\n"
      "0000000000 65535 f\r\n"
      "0000000009 00000 n\r\n"
      "0000000058 00000 n\r\n"
      "0000000115 00000 n\r\n"
      "0000000241 00000 n\r\n"
      "0000000338 00000 n\r\n"
      "trailer\n"
      "<< /Size 6 /Root 1 0 R >>\n"
      "startxref\n"
      "456\n"
      "%EOF\n";
}

namespace {

void WarmReaders(int threads) {
  const DocumentBytes bytes = std::make_shared<const std::string>(WarmUpDocument());
  // Each thread reads its own copy, as it will the job's document.
  const std::function<void()> read = [&] {
    try {
      MupdfDocument doc("warm-up.pdf", "", bytes);
      if (doc.pageCount() > 0) ReadPage(doc, 0);
    } catch (const std::exception&) {
      // Only the warming is lost.
    }
  };
  Host().RunAlongside(threads - 1, read, read);
  // A reader took the context made ahead: the job's document has one again.
  PrepareDocumentContext();
}

}  // namespace

void WarmPageReaders() { WarmReaders(PageThreads(1 << 20)); }

void WarmPageReader() { WarmReaders(1); }

std::string FormatTextRecords(const std::vector<PageRecords>& pages) {
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) AppendPageRecords(out, static_cast<int>(p + 1), pages[p]);
  return out;
}

}  // namespace zorv::pdftext
