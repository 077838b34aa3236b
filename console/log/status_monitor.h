// The console's status monitor: each tick takes what job processes left
// (the colours and words of the last analysed document, the log queue) into
// the Log page, and raises the channel counters of the Log and Home pages.
// The console's job list lives from one run to the next in the archive
// zorvlog/zorvlogall.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console_session.h"

namespace zorv {

// The rows of a colours-and-words file's lines ("PAGE:<n>",
// "REC(<l>,<t>,<r>,<b>):RGB(<r>,<g>,<b>):<text>"): rows with a blank text
// are left out, and no row after the 2001st; `reverseRtl` shows
// right-to-left words reversed.
std::vector<ColourWordRow> ColourWordRows(const std::vector<std::string>& lines, bool reverseRtl);

// One tick: reads and deletes temp2.xml, drains the log queue and handles
// each line by its type.
void StatusMonitorTick(ConsoleSession& session);
// One line of the log queue, its type character first.
void HandleLogQueueLine(ConsoleSession& session, std::string_view line);

// The job list as the last console left it (console start).
void LoadConsoleJobLog(ConsoleSession& session);
// The job list kept for the next console (console close).
void SaveConsoleJobLog(ConsoleSession& session);


}  // namespace zorv
