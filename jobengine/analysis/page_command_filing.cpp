// The end of a page: its form, language and destinations filed into the
// command lists; and the form and language a page starts with.
#include <algorithm>

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/command_classification.h"
#include "jobengine/analysis/command_lists.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/recipient_checks.h"

namespace zorv {
namespace {

void SetLanguage(const Process& rt, JobState& job, const std::string& language) {
  if (language != job.CurrentLanguage)
    WriteLog(rt, "Current language: " + job.CurrentLanguage + "->" + language, LogDebug2);
  job.CurrentLanguage = language;
}

int FormNumber(const std::string& form) { return static_cast<int>(ToIntDef(form, 1)); }

// The page joins the form runs: the run of pages without destination (or
// also printed) when that holds, and the run of all pages.
void FileFormRuns(const Process& rt, JobState& job, const std::string& form) {
  std::vector<FormRunRecord>& list = job.lists.FormSwitchList;
  const int page = job.AnalysisPage;
  if (job.PageHasNoDestination || job.PageAlsoPrinted)
    FileFormSwitchPage(list, FormSwitchHead(false, form, job.CurrentLanguage), page, job.detection.EopSeen);
  FileFormSwitchPage(list, FormSwitchHead(true, form, job.CurrentLanguage), page, job.detection.EopSeen);
}

std::string Expanded(const Process& rt, JobState& job, TextSetting setting) {
  return Trim(ApplyVariables(rt, job, rt.settings.text(setting), job.identity.JobOwnerLower));
}

void FileOverlay(const Process& rt, JobState& job, const std::string& name) {
  PageCommandState& state = job.detection;
  const int page = job.AnalysisPage;
  if (page != state.LastOverlayPage) {
    state.OverlayCounter = 0;
    state.LastOverlayPage = page;
  }
  ++state.OverlayCounter;
  const auto& overlays = job.lists.OverlayCommandList;
  const bool known = std::any_of(overlays.begin(), overlays.end(), [&](const OverlayRecord& entry) {
    return entry.Order == state.OverlayCounter && entry.Overlay == name;
  });
  if (!known) WriteLog(rt, "PDF overlay found \"" + name + "\"  on page " + std::to_string(page), LogDebug2);
  FileOverlayPage(job.lists.OverlayCommandList, state.OverlayCounter, name, page);
}

}  // namespace

void ClassifyPageCommandValue(Runtime& rt, std::string_view valueIn, bool formToken) {
  JobState& job = rt.job;
  const std::string value = Trim(valueIn);
  if (value.empty()) return;
  job.CurrentPage = job.AnalysisPage;
  const int page = job.AnalysisPage;
  const bool eop = job.detection.EopSeen;

  if (IsLanguageCode(value)) {
    SetLanguage(rt, rt.job, value);
    return;
  }
  const std::size_t length = CharCount(value);
  if (length >= 1 && length <= 2) {
    if (auto form = FormNumberText(rt, value)) {
      if (!(job.CurrentForm == "88" || (formToken && job.CurrentForm > "01"))) {
        job.CurrentForm = *form;
        ReadForm(rt, FormNumber(*form), job.CurrentLanguage, 4);
      }
      if (!formToken) job.detection.FormNamed = true;
      FileFormRuns(rt, rt.job, *form);
      return;
    }
  }
  if (HasControlCharacters(value)) return;
  if (IsRecipientList(value)) {
    FileRecipientPage(job.lists.EmailCommandList, EmailRecordHead(job.CurrentForm, job.CurrentLanguage, value), page,
                      eop);
    return;
  }
  if (IsFaxNumber(value)) {
    const FaxRecord head =
        FaxRecordHead(job.CurrentForm, job.CurrentLanguage, KeepPhoneCharacters(value),
                      Expanded(rt, rt.job, S::FaxCompany_Text), Expanded(rt, rt.job, S::FaxAttn_Text),
                      Expanded(rt, rt.job, S::FaxSubject_Text));
    FileRecipientPage(job.lists.FaxCommandList, head, page, eop);
    return;
  }
  std::string name = value;
  if (ResolveAttachment(rt, name)) {
    FileAttachmentPage(job.lists.ExtraAttachmentList, name, page);
    return;
  }
  name = value;
  if (ResolveOverlay(rt, rt.job, name)) FileOverlay(rt, rt.job, name);
}

void SwitchFormOrLanguageToken(Runtime& rt, std::string_view tokenIn, bool fromComment, bool keepFormList) {
  JobState& job = rt.job;
  PageCommandState& state = job.detection;
  const std::string token = Trim(tokenIn);
  if (token.empty()) return;
  if (auto form = FormNumberText(rt, token)) {
    if (state.DocumentFormListFresh && !keepFormList) state.DocumentFormList = *form + "\t";
    else if (!ListHasItem(state.DocumentFormList, *form)) state.DocumentFormList += *form + "\t";
    state.DocumentFormListFresh = false;
    if (*form != job.CurrentForm && (!fromComment || job.CurrentForm <= "01")) {
      const bool keep88 = job.CurrentForm == "88";
      if (!keep88) job.CurrentForm = *form;
      WriteLog(rt, "Current Form: " + *form, LogDebug2);
      WriteLog(rt, "Current Language: " + job.CurrentLanguage, LogDebug2);
      ReadForm(rt, FormNumber(*form), job.CurrentLanguage, 2);
      if (keep88) job.CurrentForm = "88";
    }
    if (!fromComment) state.FormNamed = true;
    return;
  }
  if (IsLanguageCode(token)) SetLanguage(rt, rt.job, token);
}

}  // namespace zorv
