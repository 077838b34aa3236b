// Fuzz target of the pdftk request parser: the parameter texts of the job
// engine (one argument a line), page range words, information files and
// their entities.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/text/utf8_text.h"
#include "fuzz_support.h"
#include "platform/pdf/pdftk_request.h"

namespace {

// The inputs a request may name by wildcard or relative name.
const std::string& RequestFolder() {
  static const std::string folder = [] {
    const std::string path = zorv::fuzz::WorkFolder() + "/drop";
    std::filesystem::create_directories(path);
    for (const char* name : {"a.pdf", "b.PDF", "c d.pdf"}) std::ofstream(path + "/" + name) << "%PDF-1.4\n";
    return path;
  }();
  return folder;
}

void CheckRequest(const zorv::pdf::PdftkRequest& request) {
  zorv::fuzz::Check(request.Handles.size() == request.Inputs.size(), "a handle list that does not match the inputs");
  for (const zorv::pdf::PageRange& range : request.Ranges)
    zorv::fuzz::Check(range.Input < request.Inputs.size(), "a page range of an input that does not exist");
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"cat.txt", "A=a.pdf\nB=b.PDF\ninput_pw\nA=secret\ncat\nA1-3evenright\nBend-r2\nA\nB5south\noutput\nout.pdf\n"
                  "encrypt_128bit\nowner_pw\nx\nuser_pw\ny\nallow\nPrinting\nDegradedPrinting\ndont_ask"},
      {"burst.txt", "*.pdf\nburst\noutput\npage_%02d.pdf"},
      {"stamp.txt", "c d.pdf\nmultistamp\n/tmp/../etc/letterhead.pdf\noutput\n-"},
      {"info.txt", "a.pdf\nupdate_info_utf8\ninfo.txt\noutput\nout.pdf\n\x1f" "InfoBegin\nInfoKey: Title\n"
                   "InfoValue: R&#233;sum&eacute; &amp; &#x20AC; &#55296; &#0;\r\nInfoKey: Author\n"},
      {"dump.txt", "a.pdf\ndump_data"},
  };
}

// Arguments one a line; a byte 0x1F starts an information file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = zorv::fuzz::SplitInput(zorv::fuzz::AsText(data, size), '\x1f', 2);
  const std::vector<std::string> args = zorv::fuzz::SplitInput(parts[0], '\n', 200);
  try {
    CheckRequest(zorv::pdf::ParsePdftkRequest(args, RequestFolder()));
  } catch (const zorv::pdf::PdfError&) {
  }
  for (const std::string& word : args) {
    try {
      zorv::pdf::ParsePageRange(word, {"A", "B"});
    } catch (const zorv::pdf::PdfError&) {
    }
  }
  if (parts.size() > 1) {
    for (const auto& [key, value] : zorv::pdf::ParseInfoFile(parts[1])) {
      const std::string decoded = zorv::pdf::DecodeInfoEntities(value);
      if (zorv::IsValidUtf8(value))
        zorv::fuzz::Check(zorv::IsValidUtf8(decoded), "entities decoded into bytes that are not UTF-8");
    }
  }
  return 0;
}
