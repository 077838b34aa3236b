// Cleaning of PCL or plain-text print data before it is turned into PDF:
// characters cut from both ends, the PCL reset removed, a printer
// initialisation string put in front, indentation after line breaks removed.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The settings of the "RAW / PCL Printing" page that clean the data.
struct RawTextCleaning {
  long long TrimLeading = 0;      // characters cut from the start
  long long trimchars = 0;        // characters cut from the end
  bool RemoveEscapeE = false;     // remove every ESC E
  std::string PrinterInitString;  // put in front; "<esc>" stands for the escape character
  long long TrimLeft = 0;         // blanks removed after each CR LF, at most 24
};

RawTextCleaning RawTextCleaningFromSettings(const Settings& settings);

// Whether the pipeline passes the data through PrepareRawText before the
// conversion (TrimLeft alone does not make it do so).
bool RawTextCleaningWanted(const RawTextCleaning& cleaning);

std::string PrepareRawText(std::string_view data, const RawTextCleaning& cleaning);
std::string PrepareRawText(const Process& rt, std::string_view data);

}  // namespace zorv
