// Barcode fixtures made at test time: a symbol drawn by the zint program as
// EPS, placed on one page of a PostScript job turned into PDF; and zbarimg
// as the reader that checks a page independently of our own code.
#pragma once

#include <string>

#include "pdf_fixtures.h"

namespace zorv::test {

// A PDF of `pages` pages ("Page n" on each) whose page `barcodePage` holds
// the zint symbology `zintType` (zint's -b number) encoding `value`, its
// lower left corner at (x, y) points.
inline bool MakeBarcodePdf(const std::string& pdf, int pages, int barcodePage, int zintType, const std::string& value,
                           int x = 100, int y = 400) {
  const std::string eps = pdf + ".eps";
  ProcessRequest request;
  request.Arguments = {"zint", "-b", std::to_string(zintType), "-d", value, "--filetype=eps", "--scale=2", "-o", eps};
  request.Timeout = std::chrono::seconds(30);
  if (RunProcess(request).ExitCode != 0) return false;
  std::string ps = "%!PS\n/Helvetica findfont 24 scalefont setfont\n";
  for (int p = 1; p <= pages; ++p) {
    ps += "72 700 moveto (Page " + std::to_string(p) + ") show\n";
    if (p == barcodePage)
      ps += "save " + std::to_string(x) + " " + std::to_string(y) + " translate /showpage {} def\n" + ReadFile(eps) +
            "\nrestore\n";
    ps += "showpage\n";
  }
  std::remove(eps.c_str());
  return MakePdf(ps, pdf);
}

// What zbarimg reads on one page rendered at 300 dpi by poppler ("CODE-128:4711"
// lines), empty when nothing.
inline std::string ZbarimgPage(const std::string& pdf, int page) {
  const std::string base = pdf + ".page";
  ProgramOutput({"pdftoppm", "-r", "300", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
                 "-png", pdf, base});
  std::string out = ProgramOutput({"zbarimg", "-q", base + ".png"});
  std::remove((base + ".png").c_str());
  return out;
}

}  // namespace zorv::test
