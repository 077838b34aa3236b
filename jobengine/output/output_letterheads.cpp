// Letterheads of the new pages: one for page 1, one for pages 2 to n and
// one for the last page, laid under the pages (LetterheadMode "background")
// or over them ("stamp").
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "jobengine/output/output_assembly_steps.h"

namespace zorv::assembly {
namespace {

std::string Stamp(const Assembly& a, const std::string& input, const std::string& letterhead, const std::string& output) {
  return Q(input) + " " + LetterheadMode(a.rt.settings) + " " + Q(letterhead) + " output " + Q(output) + " dont_ask";
}

bool Given(const std::string& letterhead) { return !letterhead.empty() && Exists(letterhead); }

}  // namespace

void ApplyLetterheads(Assembly& a) {
  const OutputRequest& r = a.r;
  const std::string& source = r.SourcePdf;
  const std::string& w = a.WorkFile;
  const int pages = a.SourcePages;
  const bool first = Given(r.FirstPageLetterhead);
  const bool following = Given(r.FollowingPagesLetterhead);
  const bool last = Given(r.LastPageLetterhead);

  if (pages == 1) {
    if (last) a.Pdftk(Stamp(a, source, r.LastPageLetterhead, w));
    else if (first) a.Pdftk(Stamp(a, source, r.FirstPageLetterhead, w));
    else CopyFileOver(source, w);
    return;
  }

  const std::string page1 = a.Temp("page1.pdf"), page1w = a.Temp("page1w.pdf");
  const std::string page2 = a.Temp("page2.pdf"), page2w = a.Temp("page2w.pdf");
  auto firstPage = [&] { a.Pdftk(Q(source) + " cat 1 output " + Q(page1) + " dont_ask"); };
  auto firstLetterhead = [&] { a.Pdftk(Stamp(a, page1, r.FirstPageLetterhead, page1w)); };
  auto otherPages = [&] { a.Pdftk(Q(source) + " cat 2-end output " + Q(page2) + " dont_ask"); };
  auto otherLetterhead = [&] { a.Pdftk(Stamp(a, page2, r.FollowingPagesLetterhead, page2w)); };
  auto join = [&](const std::string& one, const std::string& two) {
    a.Pdftk(Q(one) + " " + Q(two) + " cat output " + Q(w) + " dont_ask");
  };
  if (first && r.FollowingPagesLetterhead == r.FirstPageLetterhead) {
    a.Pdftk(Stamp(a, source, r.FollowingPagesLetterhead, w));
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
  a.Pdftk(Q(source) + " cat " + std::to_string(pages) + " output " + Q(page3) + " dont_ask");
  a.Pdftk(Stamp(a, page3, r.LastPageLetterhead, page3w));
  CopyFileOver(w, source);
  a.Pdftk(Q(source) + " cat 1-" + std::to_string(pages - 1) + " output " + Q(rest) + " dont_ask");
  a.Pdftk(Q(rest) + " " + Q(page3w) + " cat output " + Q(w) + " dont_ask");
}

}  // namespace zorv::assembly
