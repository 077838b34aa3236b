// A job as zorvtool runs one outside the port program: a working folder of
// its own (removed with everything in it), the identity of the calling user
// and a PDF analysed as the job pipeline analyses the job's PDF.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "jobengine/analysis/document_analysis.h"

namespace zorv::tool {

class PortFolder {
 public:
  PortFolder();
  ~PortFolder();
  PortFolder(const PortFolder&) = delete;
  PortFolder& operator=(const PortFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// "01".."99" from a --form value; empty when it is no form number.
std::string FormArgument(const std::string& value);

// A runtime working in `port` for the calling user, the job's form `form`
// and document name `documentName`, with the tables loaded.
std::unique_ptr<Runtime> MakeAnalysisRuntime(const PortFolder& port, const std::string& form,
                                             const std::string& documentName);

// Copies `pdf` in as the job's PDF (when given) and analyses it; false with
// the reason on standard error (prefixed with `command`).
bool AnalyseJob(Runtime& rt, const std::string& command, const std::string& pdf, AnalysisOptions options);

}  // namespace zorv::tool
