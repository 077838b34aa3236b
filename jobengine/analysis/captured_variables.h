// Captured variables: text of a page that is not a command becomes a value
// of the form variable whose colour or region it has, checked and converted
// by the variable's type, kept in the job's value history and written as one
// slot TAB value TAB pair to the page's line of the values file.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Offers a text of the page (its colour and rectangle) to the variables; the
// lower slot wins when colour and region point to different ones.
void StoreCapturedValue(Runtime& rt, std::string_view text, int red, int green, int blue, int left, int top,
                        int right, int bottom, bool isDefault, int page);
// A PCL variable text: the value of the variable with the colour (n, n, n),
// or of slot n when none has that colour. No type check, no history.
void CaptureColourVariable(const Process& rt, JobState& job, std::string_view text, int red, int green, int blue,
                           int page);

// The whole text is a signed 32-bit whole number.
bool IsIntegerText(std::string_view text);
// The text, less its "," and ".", is a whole number above 0.
bool IsPositiveNumberText(std::string_view text);
// The text, less "$" and the currency signs, reads as an amount.
bool IsCurrencyText(std::string_view text);

// Clears the value history of the job (every slot without a value).
void ClearCapturedValueHistory(JobState& job);

// One slot TAB value TAB pair as the values file holds it: TAB and line
// breaks inside the value become blanks, so the pair stays on its page's line.
std::string PageValuePair(int slot, std::string_view value);

// CurrentPage := page, and the pairs of the page's line of PageVariableValues
// assigned into CapturedVariables (a later pair of a slot wins). The slots
// are not cleared first.
void LoadPageValues(JobState& job, int page);
void ClearCapturedVariables(JobState& job);

}  // namespace zorv
