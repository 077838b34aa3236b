// Workbooks read back by python3-xlrd, an independent reader of the Excel
// binary formats.
#pragma once

#include <string>

namespace zorv::test {

// Each sheet as "sheet <name>" and its rows (cells TAB-separated, one line
// each); with `formatting`, then "fonts <n>". Fails the test when xlrd
// cannot read the file.
std::string ReadWorkbookWithXlrd(const std::string& file, bool formatting = false);

}  // namespace zorv::test
