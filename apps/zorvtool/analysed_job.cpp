#include "apps/zorvtool/analysed_job.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/tables/command_table.h"
#include "core/tables/company_table.h"
#include "core/settings/derived_settings.h"
#include "core/tables/users_table.h"
#include "jobengine/conversion/conversion.h"

namespace zorv::tool {

namespace fs = std::filesystem;

PortFolder::PortFolder() {
  std::string pattern = (fs::temp_directory_path() / "zorvanalyse.XXXXXX").string();
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

PortFolder::~PortFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string FormArgument(const std::string& value) {
  const long long n = ToIntDef(value, 0);
  if (n < 1 || n > 99) return {};
  return PadLeft(std::to_string(n), 2, '0');
}

std::unique_ptr<Runtime> MakeAnalysisRuntime(const PortFolder& port, const std::string& form,
                                             const std::string& documentName) {
  auto rt = MakeToolRuntime();
  rt->Mode = RunMode::Job;
  rt->job.folders.PortTempFolder = port.path();
  JobState& job = rt->job;
  JobIdentity& id = job.identity;
  id.UserName = CurrentUserName();
  id.JobOwnerLower = ToLower(id.UserName);
  id.VariablesOwner = id.UserName;
  id.JobTime = std::chrono::system_clock::now();
  id.JobForm = form;
  id.PostScriptData = true;
  id.DocumentName = documentName;
  job.CurrentLanguage = rt->settings.text(S::DefaultLanguage_Text);
  job.PdfQualityText = PdfQuality(rt->settings);
  LoadCompany(*rt, rt->job);
  LoadUsers(*rt, rt->job, id.UserName);
  LoadCommands(*rt, rt->job);
  return rt;
}

bool AnalyseJob(Runtime& rt, const std::string& command, const std::string& pdf, AnalysisOptions options) {
  std::error_code ec;
  if (!pdf.empty() && !fs::copy_file(pdf, JobPdfPath(rt, rt.job), fs::copy_options::overwrite_existing, ec)) {
    std::cerr << command << ": cannot read " << pdf << "\n";
    return false;
  }
  try {
    AnalyseDocument(rt, options);
  } catch (const std::exception& e) {
    std::cerr << command << ": " << e.what() << "\n";
    return false;
  }
  return true;
}

}  // namespace zorv::tool
