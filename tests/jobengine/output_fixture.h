// A job process's runtime for the output stages, with PDFs made once per
// test program: numbered pages, letterheads, attachments.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/tool_test_fixture.h"
#include "jobengine/conversion/conversion.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv::test {

// One page holding `text` near the foot of the page (the documents' own
// text stands near the top).
inline std::string MarkPostScript(const std::string& text) {
  return "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 100 moveto (" + text + ") show showpage\n";
}

// Pages "<prefix> 1" .. "<prefix> n".
inline std::string PagesPostScript(const std::string& prefix, int pages) {
  std::ostringstream ps;
  ps << "%!PS\n/Helvetica findfont 24 scalefont setfont\n";
  for (int p = 1; p <= pages; ++p) ps << "72 700 moveto (" << prefix << " " << p << ") show showpage\n";
  return ps.str();
}

// Pages of the given sizes (width, height in points), each with its number.
inline std::string SizedPagesPostScript(const std::vector<std::pair<int, int>>& sizes) {
  std::ostringstream ps;
  ps << "%!PS\n/Helvetica findfont 24 scalefont setfont\n";
  int n = 0;
  for (auto [w, h] : sizes)
    ps << "<< /PageSize [" << w << " " << h << "] >> setpagedevice 72 72 moveto (Sized " << ++n << ") show showpage\n";
  return ps.str();
}

class OutputTest : public ToolRuntimeTest {
 protected:
  // The PostScript of each PDF the tests use; each is made when first asked for.
  static const std::map<std::string, std::string>& Sources() {
    static const std::map<std::string, std::string> sources = {
        {"one.pdf", PagesPostScript("Page", 1)},
        {"two.pdf", PagesPostScript("Page", 2)},
        {"three.pdf", PagesPostScript("Page", 3)},
        {"ten.pdf", PagesPostScript("Page", 10)},
        {"old.pdf", PagesPostScript("Old", 1)},
        {"lhfirst.pdf", MarkPostScript("LHFIRST")},
        {"lhnext.pdf", MarkPostScript("LHNEXT")},
        {"lhlast.pdf", MarkPostScript("LHLAST")},
        {"LHNEXT.pdf", MarkPostScript("LHOTHER")},
        {"lhmulti.pdf", "%!PS\n/Helvetica findfont 20 scalefont setfont\n72 100 moveto (LHMULTIA) show showpage\n"
                        "72 100 moveto (LHMULTIB) show showpage\n"},
        {"attach.pdf", PagesPostScript("Attached", 1)},
        {"cover.pdf", PagesPostScript("Cover", 1)},
        {"overlay1.pdf", MarkPostScript("OVERLAYONE")},
        {"overlay2.pdf", MarkPostScript("OVERLAYTWO")},
        {"mixed.pdf", SizedPagesPostScript({{595, 842}, {842, 595}, {842, 595}})},
        {"landscape.pdf", SizedPagesPostScript({{842, 595}, {842, 595}})},
    };
    return sources;
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }

  void SetUp() override {
    ToolRuntimeTest::SetUp();
    rt.job.identity.UserName = "demo";
    rt.job.identity.VariablesOwner = "demo";
    rt.job.identity.JobOwnerLower = "demo";
    rt.job.identity.MachineName = "demo-pc";
    rt.job.identity.DocumentName = "Invoice 42";
    rt.job.identity.JobTitle = "Invoice 42";
    rt.job.identity.JobPort = "ScrivaneZORVThread01";
    rt.job.identity.JobOrientation = "PORTRAIT";
    rt.job.PdfQualityText = "printer";
  }

  // The made PDF, read only.
  static std::string Fixture(const std::string& name) {
    if (!fixtures_) fixtures_ = new TempFolder;
    const std::string path = fixtures_->file(name);
    if (!std::filesystem::exists(path)) {
      EXPECT_TRUE(MakePdf(Sources().at(name), path)) << name;
    }
    return path;
  }
  // A copy of a made PDF at a path of the test's own.
  std::string CopyOf(const std::string& name, const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(Fixture(name), path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  std::string JobPdf() const { return JobPdfPath(rt, rt.job); }

  // Main log rows (type 3), without the type digit, split at TABs.
  std::vector<std::vector<std::string>> Rows() const {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(LogText());
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] != '3') continue;
      std::vector<std::string> fields;
      std::string rest = line.substr(1);
      std::size_t tab;
      while ((tab = rest.find('\t')) != std::string::npos) {
        fields.push_back(rest.substr(0, tab));
        rest = rest.substr(tab + 1);
      }
      fields.push_back(rest);
      rows.push_back(fields);
    }
    return rows;
  }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  static TempFolder* fixtures_;
};

inline TempFolder* OutputTest::fixtures_ = nullptr;

// Whether each page's text holds `mark`.
inline std::vector<bool> PagesWith(const std::vector<std::string>& pages, const std::string& mark) {
  std::vector<bool> has;
  for (const std::string& page : pages) has.push_back(page.find(mark) != std::string::npos);
  return has;
}

}  // namespace zorv::test
