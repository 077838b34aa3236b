#include "delivery/print/extra_document_pages.h"

#include <filesystem>

#include "common/text/rtf_text.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"

namespace zorv {

WorkingTemplate ExtraDocumentPages::Expanded(const WorkingTemplate& page) {
  VariableOptions labelMode;
  labelMode.BlankFormVariables = true;
  if (rich_) labelMode.EncodeValue = &RtfText;
  WorkingTemplate expanded = page;
  expanded.Text = ApplyVariables(rt_, job_, page.Text, job_.identity.JobOwnerLower, labelMode);
  return expanded;
}

void ExtraDocumentPages::Send(const WorkingTemplate& page, int copies) {
  if (rich_) PrintRtfExtraDocument(rt_, job_, page, print_, copies);
  else PrintTextExtraDocument(rt_, job_, page, print_, copies);
}

void ExtraDocumentPages::Print(const WorkingTemplate& page, int copies, int labels) {
  if (copies == 0 || labels == 0) return;
  if (copies < 1) copies = 1;
  if (labels < 1) labels = 1;
  const WorkingTemplate expanded = Expanded(page);
  for (int copy = 0; copy < copies; ++copy)
    for (int label = 1; label <= labels; ++label) {
      WorkingTemplate one = expanded;
      ReplaceAllIgnoreCase(one.Text, "%label%", std::to_string(label));
      ReplaceAllIgnoreCase(one.Text, "%from%", std::to_string(labels));
      Send(one, 1);
    }
}

void ExtraDocumentPages::PrintWithCopies(const WorkingTemplate& page, int copies,
                                         const std::vector<std::pair<std::string, std::string>>& footer) {
  WorkingTemplate expanded = Expanded(page);
  for (const auto& [name, value] : footer) FillEveryTemplateField(expanded, "%" + name + "%", value);
  Send(expanded, copies);
}

ExtraDocumentCall::ExtraDocumentCall(const Process& rt, JobState& job, const std::string& templateList,
                                     const std::string& title, const std::string& parameters, bool query)
    : rt_(rt), job_(job), title_(title), parameters_(ParseExtraDocumentParameters(parameters)), query_(query) {
  // Every template is rich text only when the whole list ends in ".rtf".
  rich_ = EndsWithIgnoreCase(Trim(templateList), ".rtf");
  std::string rest = templateList;
  while (!rest.empty()) templates_.push_back(Trim(StripDoubleQuotes(SplitFirst(rest, ";"))));
  job_.OutputPageCount = 0;
}

void ExtraDocumentCall::ForEachTemplate(
    const std::function<void(ExtraDocumentPages&, const WorkingTemplate&)>& fill) {
  const std::vector<ExtraDocumentTarget> targets = ExtraDocumentTargets(parameters_.Printers, templates_.size());
  for (std::size_t i = 0; i < templates_.size(); ++i) {
    const std::string file = templates_[i].empty() ? std::string() : LocalPath(rt_, templates_[i]);
    const std::optional<std::string> text = file.empty() ? std::nullopt : ReadWholeFile(file);
    if (!text) continue;  // a template that does not exist is passed over
    if (!query_) WriteLog(rt_, "load rtffile " + templates_[i], LogDebug5);
    ExtraDocumentPrint print;
    print.Target = targets[i];
    print.Title = title_ + " - " + std::filesystem::path(file).filename().string();
    print.Orientation = parameters_.Orientation;
    print.Tray = parameters_.Tray;
    print.HeaderFile = parameters_.HeaderFile;
    print.Query = query_;
    print.FilesWritten = &filesWritten_;
    ExtraDocumentPages pages(rt_, job_, print, rich_);
    fill(pages, WorkingTemplate{*text, rich_});
  }
}

}  // namespace zorv
