#include "core/settings/derived_settings.h"
#include "jobengine/analysis/command_classification.h"

#include <filesystem>
#include <fstream>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/startup/company_switch.h"
#include "core/log/job_log.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/recipient_checks.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPostProcessingCodes[] = {"E", "F", "N", "EF", "FE", "P", "EP", "FP", "EFP", "FEP"};

std::string Page(const Process& rt, const JobState& job) { return std::to_string(job.AnalysisPage); }

// "W" and two characters that read as a number of seconds above 0.
bool IsWaitCommand(const std::string& v) {
  return CharCount(v) == 3 && v[0] == 'W' && IsInteger(v.substr(1)) && ToIntDef(v.substr(1), 0) > 0;
}

void WriteWaitFile(const Process& rt, const std::string& seconds) {
  const fs::path folder = JoinPath(rt.folders.ProgramFolder, names::ZorvPrint);
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::ofstream(folder / names::WaitFileName, std::ios::binary | std::ios::trunc) << seconds;
  WriteLog(rt, "Wait " + seconds + " seconds before printing", LogNormal);
}

bool UsesMailToFax(const Process& rt) {
  return rt.settings.checked(S::UseZORVFax_Checked) || rt.settings.checked(S::UseMailToFaxService_Checked);
}

// Fax numbers that go to the mail-to-fax gateway become gateway addresses;
// national numbers that another fax route takes go to the page's fax list.
std::string MailToFaxAddresses(const Process& rt, JobState& job, const std::string& value) {
  PageCommandState& page = job.detection;
  const std::string domain = MailToFaxDomain(rt.settings);
  std::string rest = value, rebuilt;
  while (!rest.empty()) {
    const std::string item = SplitFirst(rest, ";");
    if (!IsFaxNumber(item)) continue;
    const int route = NationalFaxOverrule(rt, item);
    if (route == 1 || route == 2) {
      if (job.AnalysisPage != 0 && !HasControlCharacters(item) && !ListHasItem(page.PageFaxList, item))
        page.PageFaxList += item + "\t";
      continue;
    }
    rebuilt += (rebuilt.empty() ? "" : ";") + FaxToInternational(rt, item) + domain;
  }
  return rebuilt;
}

// Adds a recipient or fax number of the page.
void AddPageItem(const Process& rt, JobState& job, std::string& list, const std::string& item, std::string_view logText,
                 bool fromDocument) {
  if (item.empty() || job.AnalysisPage == 0 || HasControlCharacters(item) || ListHasItem(list, item)) return;
  list += item + "\t";
  WriteLog(rt, std::string(logText) + Page(rt, job) + ": " + item, LogDebug2);
  job.detection.LastRecipientPage = job.AnalysisPage;
  if (fromDocument) job.PageHasNoDestination = false;
}

void ClassifyRecipients(const Process& rt, JobState& job, std::string value, bool fromDocument) {
  PageCommandState& page = job.detection;
  if (UsesMailToFax(rt) && IsFaxNumber(value)) value = MailToFaxAddresses(rt, job, value);
  value = ToLower(value);
  if (rt.settings.checked(S::ConcatenateEmailAddresses_Checked)) {
    AddPageItem(rt, job, page.PageEmailList, Trim(value), "Email address on page ", fromDocument);
    return;
  }
  while (!value.empty())
    AddPageItem(rt, job, page.PageEmailList, Trim(SplitFirst(value, ";")), "Email address on page ", fromDocument);
}

void ClassifyFaxNumbers(const Process& rt, JobState& job, std::string value, bool fromDocument) {
  WriteLog(rt, "2xxxxxxxxxxxxxxxxxxxxxxxxxxx", LogDebug5);
  value = ToLower(value);
  while (!value.empty())
    AddPageItem(rt, job, job.detection.PageFaxList, SplitFirst(value, ";"), "Fax number on page ", fromDocument);
}

void SetPostProcessingCode(const Process& rt, JobState& job, const std::string& value, bool fromDocument) {
  job.detection.PostProcessingCode = value;
  WriteLog(rt, "Post Processing on page " + Page(rt, job) + ":  " + value, LogDebug2);
  if (!fromDocument) return;
  if (value == "N" || value == "b1") job.PageHasNoDestination = false;
  if (value.find('P') != std::string::npos) job.PageAlsoPrinted = true;
}

std::string WithMarker(const std::string& path, int markerKind) {
  if ((markerKind != 1 && markerKind != 2) || path.size() < 4) return path;
  const std::string extension = path.substr(path.size() - 4);
  return path.substr(0, path.size() - 4) + (markerKind == 1 ? "(s)" : "(a)") + extension;
}

bool SwitchCompany(Runtime& rt, const std::string& valueIn) {
  if (!StartsWith(valueIn, "[") || valueIn.find(']') == std::string::npos) return false;
  const std::string value = ToLower(valueIn);
  for (const std::string& entry : rt.settings.lines(S::CompanyBase_Items)) {
    if (value.find("[" + ToLower(entry) + "]") == std::string::npos) continue;
    // The document names the job's company.
    SwitchToCompany(rt, entry);
    break;
  }
  return true;
}

}  // namespace

bool HasControlCharacters(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

std::optional<std::string> FormNumberText(const Process& rt, std::string_view valueIn) {
  const std::string value = Trim(valueIn);
  if (value.empty() || value.size() > 9) return std::nullopt;
  for (char c : value)
    if (c < '0' || c > '9') return std::nullopt;
  const long long n = ToIntDef(value, 0);
  const long long forms = static_cast<long long>(rt.settings.lines(S::Form_Items).size());
  if (n < 1 || n > forms || n > 99) return std::nullopt;
  return PadLeft(std::to_string(n), 2, '0');
}

bool IsPostProcessingCode(std::string_view value) {
  if (StartsWith(value, "b1")) return true;
  for (std::string_view code : kPostProcessingCodes)
    if (value == code) return true;
  return false;
}

void ClassifyCommandValue(Runtime& rt, std::string_view valueIn, int markerKind, bool fromDocument) {
  JobState& job = rt.job;
  PageCommandState& page = job.detection;
  const std::string value = Trim(valueIn);
  if (value.empty()) return;
  job.CurrentPage = job.AnalysisPage;

  if (IsWaitCommand(value)) {
    WriteWaitFile(rt, value.substr(1));
    return;
  }
  if (auto form = FormNumberText(rt, value)) {
    const std::string previous = job.CurrentForm;
    if (*form != previous) {
      WriteLog(rt, "Current Form: " + *form, LogDebug2);
      ReadForm(rt, static_cast<int>(ToIntDef(*form, 1)), job.CurrentLanguage, 3);
    }
    job.CurrentForm = previous == "88" ? previous : *form;
    page.FormNamed = true;
    return;
  }
  if (IsLanguageCode(value)) {
    if (value != job.CurrentLanguage)
      WriteLog(rt, "Current language: " + job.CurrentLanguage + "->" + value, LogDebug2);
    job.CurrentLanguage = value;
    return;
  }
  if (IsRecipientList(value) || (UsesMailToFax(rt) && IsFaxNumber(value))) {
    ClassifyRecipients(rt, rt.job, value, fromDocument);
    return;
  }
  if (IsFaxNumber(value)) {
    ClassifyFaxNumbers(rt, rt.job, value, fromDocument);
    return;
  }
  if (IsPostProcessingCode(value)) {
    SetPostProcessingCode(rt, rt.job, value, fromDocument);
    return;
  }
  if (value == "EOP") {
    WriteLog(rt, "EOP on page " + Page(rt, rt.job), LogDebug2);
    page.EopSeen = true;
    return;
  }
  if (value == "REP") {
    WriteLog(rt, "REP on page " + Page(rt, rt.job), LogDebug2);
    page.RepSeen = true;
    if (job.AnalysisPage != page.LastRecipientPage) job.PageHasNoDestination = true;
    page.RepeatEmailList.clear();
    page.RepeatFaxList.clear();
    page.RepeatOverlayList.clear();
    page.RepeatAttachmentList.clear();
    return;
  }
  std::string name = value;
  if (ResolveAttachment(rt, name)) {
    name = WithMarker(name, markerKind);
    if (!HasControlCharacters(name) && !ListHasItem(page.PageAttachmentList, name)) {
      page.PageAttachmentList += name + "\t";
      page.RepeatAttachmentList.clear();
    }
    return;
  }
  name = value;
  if (ResolveOverlay(rt, rt.job, name)) {
    if (!HasControlCharacters(name) && !ListHasItem(page.PageOverlayList, name)) page.PageOverlayList += name + "\t";
    return;
  }
  SwitchCompany(rt, value);
}

}  // namespace zorv
