// The letterheads of the paper trays as the user's folder holds them: what
// a job printed from a tray puts under its first page and under the pages
// after it, for the tray buttons' hints and the tray overview.
#pragma once

#include <string>
#include <vector>

namespace zorv {

// The tray names of the overview, trays 2 to 20: "Manual Feed", "Front
// Tray", "Rear Tray", "Tray 5" … "Tray 20".
std::vector<std::string> OverviewTrayNames();

// The letterhead of one page folder ("<folder>/Page 1"): the first PDF a
// job takes there, by name; "Blank paper" when there is none.
std::string LetterheadName(const std::string& pageFolder);

// The hint of a tray's folder ("<user folder>/Paper in Front Tray"): the one
// name when both folders hold the same, else
// "'<page 1>' for page 1,\r\n'<page 2>' for pages 2 and up".
std::string TrayLetterheadHint(const std::string& trayFolder);

// "<page 1 name>\r\n<page 2 and up name>" of the folder "Paper in <tray>".
std::string TrayLetterheadPair(const std::string& userFolder, const std::string& trayName);

// The overview's text, "<tray>\r\n<page 1>\r\n<page 2 and up>\r\n" for every
// tray: the list is filled again only when it changed.
std::string TrayOverviewText(const std::string& userFolder);

}  // namespace zorv
