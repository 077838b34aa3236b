// Fuzz target of the page text records reader: "PAGE:" and
// "REC(...):RGB(...):text" lines as translation and command detection read
// them, and their sorting into reading order.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "jobengine/analysis/page_text_records.h"

namespace {

// A record with a region and a colour reads back the same after RecordLine.
void CheckRoundTrip(const zorv::TextRecord& r) {
  if (!r.HasRegion || !r.HasColour) return;
  const zorv::TextRecord again =
      zorv::ReadTextRecord(zorv::RecordLine(r.Left, r.Top, r.Right, r.Bottom, r.Red, r.Green, r.Blue, r.Text));
  zorv::fuzz::Check(again.Left == r.Left && again.Top == r.Top && again.Right == r.Right && again.Bottom == r.Bottom &&
                        again.Red == r.Red && again.Green == r.Green && again.Blue == r.Blue && again.Text == r.Text,
                    "a record changes when written and read again");
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"page.txt",
       "0PAGE:1\r\nREC(10,20,300,40):RGB(0,0,0):Invoice 4711\r\nREC(310,20,400,40):RGB(254,1,1):EP\r\n"
       "REC(10,20,300,40):RGB(0,0,0):Invoice 4711\r\nREC(12,21,90,39):RGB(1,2,3):anna@example.com\r\nPAGE:2\r\n"},
      {"colour.txt",
       "\x01PAGE:1\nREC(5,100,50,120):RGB(255,255,250):white\nREC(60,101,90,119):RGB(10,10,10):same line\n"
       "REC(-5,-20,2147483647,40):RGB(0,2,1):Time: 12:30\nRGB(254,1,1):05\n"},
      {"barcode.txt", "\x02PAGE:1\nREC(1,100,2,120):RGB(0,0,0):text\nPAGE:2\n\x1f"
                      "REC(10,40,90,50):RGB(141,219,8):4006381333931\r\n"},
      {"broken.txt", "\x03REC(1,2,3):RGB(0,0,0):x\nREC(1,2,3,4):RGB(0,0,z):x\nREC(\nRGB(\nPAGE:x\n"},
  };
}

// The first byte chooses the sort options; a byte 0x1F starts the barcode
// records that are joined to the last page.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto parts = zorv::fuzz::SplitInput(zorv::fuzz::AsText(data + 1, size - 1), '\x1f', 2);
  std::vector<std::string> lines;
  for (std::string& line : zorv::fuzz::SplitInput(parts[0], '\n', 100000)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  bool allRead = true;
  for (const std::string& line : lines) {
    if (zorv::IsPageLine(line)) continue;
    try {
      CheckRoundTrip(zorv::ReadTextRecord(line));
    } catch (const std::runtime_error&) {
      allRead = false;
    }
  }
  zorv::SortOptions options;
  options.ColourInKey = data[0] & 1;
  if (parts.size() > 1) options.BarcodeRecords = parts[1];
  try {
    zorv::SortPageTextRecords(lines, options);
  } catch (const std::runtime_error&) {
    zorv::fuzz::Check(!allRead || !options.BarcodeRecords.empty(), "sorting refuses records the reader takes");
  }
  return 0;
}
