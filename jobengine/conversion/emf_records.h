// EMF job data read without playing it: where the pages of a Windows spool
// file lie, and each page's metafile rewritten record by record so that the
// PDF made from it suits the text analysis (no white boxes over text, text
// as plain runs at its reference points, glyph indexes turned back into
// characters, transparent backgrounds). Every offset is checked against its
// record; nothing here trusts a size it read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

enum class EmfDataKind { None, SpoolFile, Metafile };

// A Windows spool file (its header record, version 0x10000) or a metafile
// printed raw (an EMR_HEADER with the " EMF" signature).
EmfDataKind DetectEmfData(std::string_view data);

// The page metafiles of a spool file, in order; `Damaged` when a record runs
// past the end of the data or claims no size, which ends the walk.
struct EmfWalk {
  std::vector<std::string_view> Pages;
  bool Damaged = false;
};
EmfWalk WalkEmfSpool(std::string_view data);

// What the rewriting remembers from page to page of one job.
struct EmfFilterState {
  std::array<std::int32_t, 4> PageBounds{};  // of the last EMR_HEADER
  std::array<std::int8_t, 256> Brushes{};    // +1 solid white, -1 any other brush, 0 none
  bool WhiteBrushSelected = false;
  // Glyph indexes of jobs whose data head was not PostScript or PDF sit 28
  // below the characters, else 29.
  bool NonPostScriptHead = true;
};

// The metafile with the filter's rules applied; `Damaged` when a record is
// cut short, which ends the page's records there.
struct FilteredMetafile {
  std::string Bytes;
  bool Damaged = false;
};
FilteredMetafile FilterEmfRecords(std::string_view metafile, EmfFilterState& state);

// The frame of a metafile's header in hundredths of a millimetre.
struct EmfFrame {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
std::optional<EmfFrame> EmfFrameOf(std::string_view metafile);

std::u16string GlyphIndexesToText(std::u16string text, bool nonPostScriptHead);
std::string FixHighCharacters(std::string text);

}  // namespace zorv
