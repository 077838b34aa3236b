// PDF fixtures made at test time: PDFs built object by object, PostScript
// written by the test and turned into PDF by Ghostscript, read back with the
// poppler and qpdf tools.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

// A PDF of the given objects (numbered from 1, object 1 the catalog) with a
// correct cross-reference table.
inline std::string BuildPdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (std::size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A stream object: its dictionary's entries (without "<<"), /Length added, and its data.
inline std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document of `pages` empty pages (objects 3 on), then the `extra`
// objects, padded with line ends behind its end to `size` bytes: documents
// of one size with other pages.
inline std::string EmptyPagesPdf(int pages, const std::vector<std::string>& extra = {}, std::size_t size = 0) {
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  for (int p = 0; p < pages; ++p) {
    kids += " " + std::to_string(3 + p) + " 0 R";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages) + " >>";
  objects.insert(objects.end(), extra.begin(), extra.end());
  std::string pdf = BuildPdf(objects);
  if (size > pdf.size()) pdf.append(size - pdf.size(), '\n');
  return pdf;
}

// Text pages "Page 1" .. "Page n" in 24 pt Helvetica at (72, 700).
inline std::string NumberedPagesPostScript(int pages) {
  std::ostringstream ps;
  ps << "%!PS\n/Helvetica findfont 24 scalefont setfont\n";
  for (int p = 1; p <= pages; ++p) ps << "72 700 moveto (Page " << p << ") show showpage\n";
  return ps.str();
}

// Runs a program with the runner's defaults.
inline ProcessResult RunProgram(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  return RunProcess(request);
}

// Runs a program and returns its standard output (stderr dropped).
inline std::string ProgramOutput(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request).Output;
}

// qpdf --check's verdict: empty when the file is clean.
inline std::string QpdfProblems(const std::string& pdf) {
  ProcessRequest request;
  request.Arguments = {"qpdf", "--check", pdf};
  request.Timeout = std::chrono::seconds(60);
  ProcessResult r = RunProcess(request);
  if (r.ExitCode == 0 && r.Output.find("No syntax or stream encoding errors found") != std::string::npos) return {};
  return "exit " + std::to_string(r.ExitCode) + ": " + r.Output + r.Errors;
}

// The page count pdfinfo gives; -1 without one.
inline int PdfinfoPages(const std::string& pdf) {
  const std::string info = ProgramOutput({"pdfinfo", pdf});
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// PostScript text -> PDF with embedded fonts.
inline bool MakePdf(const std::string& postScript, const std::string& pdfPath) {
  const std::string psPath = pdfPath + ".ps";
  WriteFile(psPath, postScript);
  ProcessRequest request;
  request.Arguments = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/prepress",
                       "-o", pdfPath, psPath};
  request.Timeout = std::chrono::seconds(60);
  ProcessResult r = RunProcess(request);
  std::remove(psPath.c_str());
  return r.ExitCode == 0;
}

// Page texts in content order (poppler's pdftotext -raw), one entry per page,
// blanks and line ends folded to single blanks.
inline std::vector<std::string> PageTexts(const std::string& pdf, const std::string& password = "") {
  std::vector<std::string> args = {"pdftotext", "-raw"};
  if (!password.empty()) args.insert(args.end(), {"-upw", password});
  args.insert(args.end(), {pdf, "-"});
  std::string text = ProgramOutput(args);
  std::vector<std::string> pages;
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else if (c == '\n' || c == ' ') {
      if (!page.empty() && page.back() != ' ') page.push_back(' ');
    } else {
      page.push_back(c);
    }
  }
  for (std::string& p : pages)
    while (!p.empty() && p.back() == ' ') p.pop_back();
  return pages;
}

inline int QpdfPageCount(const std::string& pdf, const std::string& password = "") {
  std::vector<std::string> args = {"qpdf", "--show-npages"};
  if (!password.empty()) args.push_back("--password=" + password);
  args.push_back(pdf);
  std::string out = ProgramOutput(args);
  return out.empty() ? -1 : std::stoi(out);
}

// "R = 3 P = -1324" style summary of `qpdf --show-encryption`, or
// "not encrypted"; `extra` receives the remaining lines.
inline std::string EncryptionSummary(const std::string& pdf, const std::string& password, std::string* extra = nullptr) {
  std::string out = ProgramOutput({"qpdf", "--show-encryption", "--password=" + password, pdf});
  if (out.find("File is not encrypted") != std::string::npos) return "not encrypted";
  std::istringstream in(out);
  std::string line, summary;
  while (std::getline(in, line)) {
    if (line.rfind("R = ", 0) == 0 || line.rfind("P = ", 0) == 0) summary += (summary.empty() ? "" : " ") + line;
    else if (extra) *extra += line + "\n";
  }
  return summary;
}

// Rotation of each page as pdfinfo reports it.
inline std::vector<int> PageRotations(const std::string& pdf) {
  std::string out = ProgramOutput({"pdfinfo", "-f", "1", "-l", "9999", pdf});
  std::vector<int> turns;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t rot = line.find(" rot: ");
    if (line.rfind("Page ", 0) == 0 && rot != std::string::npos) turns.push_back(std::stoi(line.substr(rot + 6)));
  }
  return turns;
}

}  // namespace zorv::test
