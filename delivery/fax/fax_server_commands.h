// The fax server's embedded commands: a text of "@F" + code + value + "@"
// lines (CR LF) that the fax pass writes into a command file and names in
// the print title ("@F500 <file>@").
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zorv {

struct FaxServerCommandValues {
  std::string Subject;     // FaxSubject as expanded for the fax sender
  std::string DialNumber;
  std::string Company;     // FaxCompany as expanded
  std::string Attention;   // FaxAttn as expanded
  std::string CoverPage;   // FaxCoverPage
  std::string Memo;        // FaxMemo, lines joined by CR LF
  int SendAt = 0;          // FaxSendAt item
  std::string FaxTime;     // "hh:mm"
  int Priority = 1;        // FaxPriority item: 0 low, 1 normal, 2 high
  std::string Owner;       // the job's owner, lower case
};

// Expands placeholders for the job owner.
using ExpandForOwner = std::function<std::string(std::string_view)>;

// The command text (UTF-8). Values from the document cannot add commands:
// "@" in them is written "\@" and line breaks as "\n", as the memo's are.
std::string FaxServerCommands(const FaxServerCommandValues& v, const ExpandForOwner& expand,
                              std::chrono::system_clock::time_point now);

// The subject as the title and line 307 carry it: expanded, up to its first
// "@", trimmed.
std::string FaxServerSubject(const FaxServerCommandValues& v, const ExpandForOwner& expand);

}  // namespace zorv
