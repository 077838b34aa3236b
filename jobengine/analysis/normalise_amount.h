// Amounts as the captured-variable types and the data export write them.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Passed as the default of NormaliseAmount: the precise mode (up to eight
// decimals, a text that is no number returned as it is).
inline constexpr double kPreciseAmount = std::numeric_limits<double>::lowest();

// The amount with two decimals, rounded half away from zero; a text that is
// no number gives `defaultNumber` with two decimals. With kPreciseAmount: up
// to eight decimals without trailing zeros, and a text that is no number
// comes back trimmed.
std::string NormaliseAmount(std::string_view amount, double defaultNumber);

// The amount in a text as NormaliseAmount reads it (one leading currency
// mark taken off, the later of "," and "." as the decimal separator), as
// plain decimal text: an optional "-", digits, optionally "." and digits.
// nullopt when the text is no number.
std::optional<std::string> AmountDecimalText(std::string_view text);

}  // namespace zorv
