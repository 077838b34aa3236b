// PCL symbol sets: which character a byte of text stands for.
#pragma once

namespace zorv::pcl {

enum class SymbolSet { Roman8, Pc8, Pc850, Windows1252, Latin1, Ascii };

// The symbol set of a PCL symbol set id (number * 32 + letter - 64, so that
// "8U" is 277); unknown ids fall back to Roman-8, the printer's default.
SymbolSet SymbolSetFromId(int id);

// The character a code prints as, or 0 when the code prints nothing in this set.
char32_t MapCharacterCode(SymbolSet set, unsigned char code);

inline constexpr int kRoman8Id = 8 * 32 + ('U' - 64);

}  // namespace zorv::pcl
