// Files dropped on the console's window: attachment lines on the mail, fax
// and print pages; on the home page PDF files merged and run as one job,
// other printable files printed; PCL and PDF files of the home and log pages
// kept in the scan folder.
#pragma once

#include <string>
#include <vector>

#include "console/console_session.h"

namespace zorv {

// `items`: full names in the order the desktop gave them.
void DropFileTarget1Drop(ConsoleSession& session, const std::vector<std::string>& items);

// What "print" of a dropped file may send to the default queue: PDF,
// PostScript, plain text and images, judged by the file's first bytes.
bool IsPrintableDrop(const std::string& path);

// The PDF files of a dropped folder, in name order.
std::vector<std::string> PdfFilesOf(const std::string& folder);

// Merges `pdfs` in their order into the job PDF of a job of the console's
// own (its own temp folders, named after a new GUID) and runs the job
// pipeline on it for the current user; the console's state is as before.
void RunMergeJob(ConsoleSession& session, const std::vector<std::string>& pdfs);

}  // namespace zorv
