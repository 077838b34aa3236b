#include "platform/pdftext/page_readings.h"

#include "platform/pdftext/content_text.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/records_device.h"

namespace zorv::pdftext {
namespace {

PageReadings ReadBothWays(MupdfDocument& doc, int index) {
  fz_context* ctx = doc.context();
  MupdfPage page(doc, index);
  RecordBuilder read, drawn;
  int direct = 0;
  fz_var(direct);
  fz_try(ctx) {
    read.SetBounds(fz_bound_page(ctx, page.get()));
    direct = ReadContentText(ctx, page.get(), read);
  }
  fz_catch(ctx) { direct = 0; }
  fz_try(ctx) {
    drawn.SetBounds(fz_bound_page(ctx, page.get()));
    DrawPageText(ctx, page.get(), drawn);
  }
  fz_catch(ctx) {}
  PageReadings readings;
  if (direct) readings.Read = read.Finish();
  readings.Drawn = drawn.Finish();
  return readings;
}

}  // namespace

std::vector<PageReadings> ReadPagesBothWays(const std::string& pdfPath) {
  MupdfDocument doc(pdfPath, "");
  std::vector<PageReadings> pages;
  for (int index = 0; index < doc.pageCount(); ++index) pages.push_back(ReadBothWays(doc, index));
  return pages;
}

}  // namespace zorv::pdftext
