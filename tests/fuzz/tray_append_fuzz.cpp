// Fuzz target of the reader of an output tray that earlier jobs wrote: the
// input is the tray's Output.pdf and, after a byte 0x1F, the note a writer
// leaves beside it while an update is written ("@" in the note stands for
// the tray's inode). The tray is recovered as the next writer recovers it,
// then takes pages as an incremental update, twice.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/pdf_operations.h"

namespace {

namespace fs = std::filesystem;
using zorv::fuzz::Check;

// A PDF of the given objects (numbered from 1, the first the catalog) with
// its cross-reference table at the offsets they land at.
std::string ClassicPdf(const std::vector<std::string>& objects, const std::string& trailerExtra = "") {
  std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    const std::string n = std::to_string(offset);
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string Page(const std::string& parent, const std::string& contents) {
  return "<< /Type /Page /Parent " + parent + " /MediaBox [0 0 595 842] /Resources << >> /Contents " + contents +
         " >>";
}

std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A tray of `pages` pages as the writer leaves it; `treeKeys` are further
// keys of its page-tree root.
std::string Tray(int pages, const std::string& treeKeys = "") {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const std::size_t page = objects.size() + 1;
    kids += " " + std::to_string(page) + " 0 R";
    objects.push_back(Page("2 0 R", std::to_string(page + 1) + " 0 R"));
    objects.push_back(Stream("0 0 m " + std::to_string(100 + p) + " 100 l S"));
  }
  objects[1] = "<< /Type /Pages" + treeKeys + " /Kids [" + kids + " ] /Count " + std::to_string(pages) + " >>";
  objects.push_back("<< /Creator (Scrivane ZORV) /Producer (Scrivane ZORV) >>");
  return ClassicPdf(objects, " /Info " + std::to_string(objects.size()) + " 0 R");
}

// The pages each input adds, written once.
const zorv::pdf::InputPdf& NewPages() {
  static const zorv::pdf::InputPdf pages = [] {
    const std::string path = zorv::fuzz::WorkFolder() + "/pages.pdf";
    std::ofstream(path, std::ios::binary) << Tray(2);
    return zorv::pdf::InputPdf{path, ""};
  }();
  return pages;
}

const std::vector<std::pair<std::string, std::string>> kInfo = {{"Creator", "Scrivane ZORV"},
                                                                {"Title", "Invoice \xc3\xbe 42"}};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pages a reader finds in the tray; none when it cannot read them.
std::optional<int> ReadablePages(const std::string& tray) {
  try {
    return zorv::pdf::PageCount({tray, ""});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Appends the new pages; a tray that took them must keep its earlier bytes,
// and one whose pages a reader found before must count them.
bool Appended(const std::string& tray) {
  const std::string before = Bytes(tray);
  const bool readable = ReadablePages(tray).has_value();
  zorv::pdf::AppendOutcome outcome;
  try {
    outcome = zorv::pdf::AppendPagesInPlace(tray, NewPages(), kInfo);
  } catch (const zorv::pdf::PdfError&) {
    Check(Bytes(tray) == before, "a failed update that changed the tray");
    return false;
  }
  const std::string after = Bytes(tray);
  Check(!fs::exists(zorv::pdf::AppendNotePath(tray)), "a note left behind a finished update");
  if (!outcome.Appended) {
    Check(after == before, "a tray changed although no update was written");
    return false;
  }
  Check(after.size() > before.size() && after.compare(0, before.size(), before) == 0,
        "an update that rewrote the tray's earlier bytes");
  if (readable) Check(ReadablePages(tray) == outcome.PageCount, "a tray that does not hold the pages counted");
  return true;
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  const std::string tray = Tray(2);
  // An update cut short by a kill, and one that was finished before its note went.
  const std::string unfinished = tray + "\n9 0 obj\n<< /Type /Pages /Kids [";
  const std::string note = "\x1f" + std::to_string(tray.size()) + " @\n";
  std::string finished = tray;
  {
    const std::size_t object = finished.size();
    finished += "2 0 obj\n<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>\nendobj\n";
    const std::size_t xref = finished.size();
    const std::string n = std::to_string(object);
    finished += "xref\n2 1\n" + std::string(10 - n.size(), '0') + n + " 00000 n \ntrailer\n" +
                "<< /Size 8 /Root 1 0 R /Info 7 0 R /Prev " + std::to_string(tray.find("xref\n")) +
                " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  }
  return {
      {"tray.pdf", tray},
      {"empty-tray.pdf", Tray(0)},
      {"unfinished.bin", unfinished + note},
      {"finished.bin", finished + note},
      {"other-inode.bin", unfinished + "\x1f" + std::to_string(tray.size()) + " 1\n"},
      {"inherited.pdf", Tray(1, " /Rotate 90")},
      {"xref-stream.pdf", tray.substr(0, tray.rfind("startxref")) + "startxref\n15\n%%EOF\n"},
      {"hybrid.pdf", ClassicPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ ] /Count 0 >>"},
                                " /XRefStm 9")},
      {"own-kid.pdf", ClassicPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 2 0 R ] /Count 1 >>"}, "")},
  };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = zorv::fuzz::SplitInput(zorv::fuzz::AsText(data, size), '\x1f', 2);
  const std::string folder = zorv::fuzz::WorkFolder() + "/Output Tray";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const std::string tray = folder + "/Output.pdf";
  std::ofstream(tray, std::ios::binary) << parts[0];
  struct stat st {};
  if (::stat(tray.c_str(), &st) != 0) return 0;
  if (parts.size() > 1) {
    std::string note = parts[1];
    for (std::size_t at; (at = note.find('@')) != std::string::npos;) note.replace(at, 1, std::to_string(st.st_ino));
    std::ofstream(zorv::pdf::AppendNotePath(tray), std::ios::binary) << note;
  }

  const bool cut = zorv::pdf::RecoverInterruptedAppend(tray);
  const std::string recovered = Bytes(tray);
  Check(!fs::exists(zorv::pdf::AppendNotePath(tray)), "a note left behind after recovery");
  Check(recovered.size() <= parts[0].size() && parts[0].compare(0, recovered.size(), recovered) == 0,
        "recovery that did more than cut the tray short");
  Check(cut == (recovered.size() < parts[0].size()), "recovery that says the wrong thing about its cut");

  // A tray that took one update takes the next: the first left nothing a
  // reader has to repair.
  if (Appended(tray)) Check(Appended(tray), "a tray that took an update and then refuses the next");
  return 0;
}
