// A double click on a row of the viewer's log list. The row's paths come
// from jobs' records, which a printed document can steer: only files inside
// the user's folder are reached, only outputs the system writes are opened
// (anything else is shown in its folder), and a mail or SMS row opens a
// mail to its address.
#pragma once

#include <string>

#include "common/shell.h"
#include "core/log/job_list_archive.h"

namespace zorv {

// `folder`: the user's folder, no trailing '/'. In order: the temporary
// file's name in Temporary Documents, the destination when it names a file
// in the folder; else for codes 52 and 92 a mail to the destination; a fax
// row (55) and every other row: nothing.
void OpenViewerRow(const std::string& folder, const JobListRow& row, Shell& shell);

// "mailto:" and the destination's addresses (separated by ';' or ','),
// trimmed and joined by ',', every character that could add a header or a
// field to an address encoded.
std::string MailtoAddress(const std::string& recipients);

}  // namespace zorv
