// Parameter texts in Windows command-line form. The tool lines of the job
// engine are written the way a Windows program receives them (double quotes
// around paths, backslash rules of the C runtime); this turns such a text into
// the argument vector the program would have seen, so that every outside
// program here starts from an argument vector and never from a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// Splits by the rules of the Microsoft C runtime (UCRT):
// - blanks and tabs outside double quotes separate arguments;
// - a double quote toggles quoting and is dropped; inside quotes, two double
//   quotes give one literal double quote;
// - 2n backslashes before a double quote give n backslashes (the quote then
//   toggles), 2n+1 give n backslashes and a literal double quote;
// - backslashes not followed by a double quote are kept as they are;
// - "" on its own is an empty argument.
// `ends`, when given, receives the offset just past each argument's text.
std::vector<std::string> SplitWindowsArguments(std::string_view text, std::vector<std::size_t>* ends = nullptr);

// The value quoted so that SplitWindowsArguments gives it back unchanged as
// one argument (used where a value is put into a parameter text).
std::string QuoteWindowsArgument(std::string_view value);

}  // namespace zorv
