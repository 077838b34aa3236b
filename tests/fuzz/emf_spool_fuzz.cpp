// Fuzz target of EMF job data: the walk over a spool file's records and the
// filter that rewrites each page's metafile. Whatever the bytes, pages lie
// inside the data and the rewritten metafile is made of whole records.
#include <cstddef>
#include <cstdint>

#include "../emf_fixtures.h"
#include "fuzz_support.h"
#include "jobengine/conversion/emf_records.h"

namespace {

void CheckWholeRecords(const std::string& m) {
  std::size_t p = 0;
  while (p < m.size()) {
    zorv::fuzz::Check(m.size() - p >= 8, "a record head cut off");
    const std::uint32_t size = zorv::test::Get32(m, p + 4);
    zorv::fuzz::Check(size >= 8 && size % 4 == 0 && size <= m.size() - p, "a record of a broken size");
    p += size;
  }
}

void Filter(std::string_view metafile, zorv::EmfFilterState& state) {
  const zorv::FilteredMetafile out = zorv::FilterEmfRecords(metafile, state);
  zorv::fuzz::Check(out.Bytes.size() <= 2 * metafile.size() + 64, "the rewritten metafile grew without bound");
  CheckWholeRecords(out.Bytes);
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  using namespace zorv::test;
  const std::string page = TextPageUnderWhiteBox(u"Invoice 4711");
  const std::string rules =
      Metafile({EmfBrush(3, 0, 0xFFFFFF), EmfSelect(3), EmfPolygon16(10, 10, 50, 50), EmfBitBlt(1, 2, 300, 1),
                EmfBkMode(2), EmfTextW(5, 6, u"\x0024\x0025", 0x10), EmfSmallText(10, 20, "Total \xAC 12")});
  return {{"spool.spl", SpoolFile({page, rules})}, {"metafile.emf", page}, {"rules.emf", rules}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = zorv::fuzz::AsText(data, size);
  zorv::EmfFilterState state;
  switch (zorv::DetectEmfData(input)) {
    case zorv::EmfDataKind::SpoolFile: {
      const zorv::EmfWalk walk = zorv::WalkEmfSpool(input);
      for (std::string_view page : walk.Pages) {
        zorv::fuzz::Check(page.data() >= input.data() && page.data() + page.size() <= input.data() + input.size(),
                          "a page outside the data");
        Filter(page, state);
      }
      break;
    }
    case zorv::EmfDataKind::Metafile:
    case zorv::EmfDataKind::None:
      Filter(input, state);
      zorv::EmfFrameOf(input);
      break;
  }
  return 0;
}
