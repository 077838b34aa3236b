// One call of the extra documents: its parameters, its templates with their
// targets, and the pages each template prints (the job's variables expanded
// in label mode, copies, and labels numbered on each page).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "delivery/print/extra_document_parameters.h"
#include "delivery/print/extra_document_printing.h"
#include "delivery/print/working_template.h"

namespace zorv {

// A count of copies or labels no one set: it counts as 1. A count of 0
// prints nothing.
inline constexpr int kUnsetCount = -1;

class ExtraDocumentPages {
 public:
  ExtraDocumentPages(const Process& rt, JobState& job, ExtraDocumentPrint print, bool richText)
      : rt_(rt), job_(job), print_(std::move(print)), rich_(richText) {}

  // The page `copies` times, each time as labels 1 to `labels` ("%label%"
  // the number, "%from%" the count).
  void Print(const WorkingTemplate& page, int copies, int labels);
  // The page once with `copies` (the query variant); `footer` fields are
  // filled after the job's variables.
  void PrintWithCopies(const WorkingTemplate& page, int copies,
                       const std::vector<std::pair<std::string, std::string>>& footer);

 private:
  WorkingTemplate Expanded(const WorkingTemplate& page);
  void Send(const WorkingTemplate& page, int copies);

  const Process& rt_;
  JobState& job_;
  ExtraDocumentPrint print_;
  bool rich_;
};

class ExtraDocumentCall {
 public:
  // Sets the job's page count to 0.
  ExtraDocumentCall(const Process& rt, JobState& job, const std::string& templateList, const std::string& title,
                    const std::string& parameters, bool query);
  const ExtraDocumentParameters& Parameters() const { return parameters_; }
  // For each template file that exists, in order: `fill` with its pages and its text.
  void ForEachTemplate(const std::function<void(ExtraDocumentPages&, const WorkingTemplate&)>& fill);

 private:
  const Process& rt_;
  JobState& job_;
  std::vector<std::string> templates_;
  std::string title_;
  ExtraDocumentParameters parameters_;
  bool query_;
  bool rich_;
  std::set<std::string> filesWritten_;
};

}  // namespace zorv
