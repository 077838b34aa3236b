// A database task's pages drawn into one PDF: the pages made from the same
// template go to AbiWord as one document, a page break between them, so
// that its start is paid once per task and not once per page.
#pragma once

#include <string>
#include <vector>

#include "console/tasks/task_pages.h"
#include "core/job/job_state.h"
#include "core/process.h"

namespace zorv {

// Filled pages of one template as one rich-text document: the first page's
// document head (font and colour tables, paper and margins) with each page's
// body after it, a page break between them. Empty for no pages.
std::string JoinRtfPages(const std::vector<std::string>& pages);

// Writes the pages, one PDF page each, to `pdfPath` (replaced). A filled
// page that runs over its paper keeps its first page, as a page the task
// made is one page. Throws std::runtime_error when no PDF was made.
void RenderTaskPages(const Process& rt, JobState& job, const std::vector<TaskPage>& pages, const std::string& pdfPath);

}  // namespace zorv
