// Letterheads of the new pages: one for page 1, one for pages 2 to n and
// one for the last page, laid under the pages (LHBG, LHBGTrans) or over them.
#include "core/log/job_log.h"
#include "core/tools/pdf_steps.h"
#include "jobengine/output/output_assembly_steps.h"

namespace zorv::assembly {
namespace {

void Stamp(const Assembly& a, const std::string& input, const std::string& letterhead, const std::string& output) {
  const Settings& s = a.rt.settings;
  const bool under = s.checked(S::LHBG_Checked) || s.checked(S::LHBGTrans_Checked);
  RunPdfStep(a.rt, a.job, OverlayRequest(input, under ? pdf::PdftkOperation::Background : pdf::PdftkOperation::Stamp,
                                  letterhead, output));
}

// The callers that join whole files pass no ranges; those that take pages out of one file pass one
// range.
void Cat(const Assembly& a, std::vector<std::string> inputs, std::vector<pdf::PageRange> ranges,
         const std::string& output, SplitPage splitPage = SplitPage::Copied) {
  RunPdfStep(a.rt, a.job, CatRequest(std::move(inputs), std::move(ranges), output), InputPasswords::Default,
             splitPage);
}

// A path whose file is missing counts as no letterhead, so the pages go through unstamped.
bool Given(const std::string& letterhead) { return !letterhead.empty() && Exists(letterhead); }

}  // namespace

// Reads SourcePdf and leaves the result in WorkFile. With a last-page letterhead on a longer
// document the file at SourcePdf is overwritten as well, so a caller cannot count on its old
// content afterwards.
void ApplyLetterheads(Assembly& a) {
  const OutputRequest& r = a.r;
  const std::string& source = r.SourcePdf;
  const std::string& w = a.WorkFile;
  const int pages = a.SourcePages;
  const bool first = Given(r.FirstPageLetterhead);
  const bool following = Given(r.FollowingPagesLetterhead);
  const bool last = Given(r.LastPageLetterhead);

  if (pages == 1) {
    // On a single page the last-page letterhead wins over the first-page one, and the
    // following-pages one is not used.
    if (last) Stamp(a, source, r.LastPageLetterhead, w);
    else if (first) Stamp(a, source, r.FirstPageLetterhead, w);
    else CopyFileOver(source, w);
    return;
  }

  const std::string page1 = a.Temp("page1.pdf"), page1w = a.Temp("page1w.pdf");
  const std::string page2 = a.Temp("page2.pdf"), page2w = a.Temp("page2w.pdf");
  auto firstPage = [&] { Cat(a, {source}, {OnePage(1)}, page1); };
  auto firstLetterhead = [&] { Stamp(a, page1, r.FirstPageLetterhead, page1w); };
  auto otherPages = [&] { Cat(a, {source}, {PagesToEnd(2)}, page2); };
  auto otherLetterhead = [&] { Stamp(a, page2, r.FollowingPagesLetterhead, page2w); };
  auto join = [&](const std::string& one, const std::string& two) { Cat(a, {one, two}, {}, w); };
  // With one letterhead for both, the whole document is stamped in one step and needs no
  // splitting.
  if (first && r.FollowingPagesLetterhead == r.FirstPageLetterhead) {
    Stamp(a, source, r.FollowingPagesLetterhead, w);
  } else if (first && following) {
    firstPage();
    firstLetterhead();
    otherPages();
    otherLetterhead();
    join(page1w, page2w);
  } else if (first) {
    firstPage();
    firstLetterhead();
    otherPages();
    join(page1w, page2);
  } else if (following) {
    firstPage();
    otherPages();
    otherLetterhead();
    join(page1, page2w);
  } else {
    CopyFileOver(source, w);
  }

  if (!last) return;
  // The last page carries only its own letterhead; the others keep theirs.
  const std::string page3 = a.Temp("page3.pdf"), page3w = a.Temp("page3w.pdf");
  const std::string rest = a.Temp("temperdetemp.pdf");
  // The last page has to be taken out before the copy below overwrites source, or it could already
  // carry another letterhead.
  Cat(a, {source}, {OnePage(pages)}, page3);
  Stamp(a, page3, r.LastPageLetterhead, page3w);
  CopyFileOver(w, source);
  // With 5 pages, pages 1 to 4 come from the stamped copy and page 5 from page3w.
  Cat(a, {source}, {PageSpan(1, pages - 1)}, rest, SplitPage::Read);
  Cat(a, {rest, page3w}, {}, w);
}

}  // namespace zorv::assembly
