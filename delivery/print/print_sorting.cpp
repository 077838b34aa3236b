#include "delivery/print/print_sorting.h"

#include <algorithm>
#include <string>

#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/output/form_templates.h"

namespace zorv {
namespace {

constexpr std::size_t kKeyChars = 40;

int FormNumber(const PrintRecord& r) { return static_cast<int>(ToIntDef(r.Form.substr(0, 2), 1)); }

std::string SortText(Runtime& rt, const PrintRecord& r, TextSetting sortOn, int reason) {
  ReadForm(rt, FormNumber(r), r.Language, reason);
  LoadRecordValues(rt.job, r.Pages);
  return Trim(ApplyVariables(rt, rt.job, rt.settings.text(sortOn), rt.job.identity.JobOwnerLower));
}

}  // namespace

void LoadRecordValues(JobState& job, const std::vector<int>& pages) {
  ClearCapturedVariables(job);
  for (int page : pages) LoadPageValues(job, page);
}

void SortPrintRecords(Runtime& rt, std::vector<PrintRecord>& list, TextSetting sortOn, int probeReason,
                      int keyReason) {
  const bool sorting = std::any_of(list.begin(), list.end(), [&](const PrintRecord& r) {
    return !SortText(rt, r, sortOn, probeReason).empty();
  });
  if (!sorting) return;
  std::vector<std::pair<std::string, PrintRecord>> keyed;
  keyed.reserve(list.size());
  for (PrintRecord& r : list) {
    std::string key = SortText(rt, r, sortOn, keyReason) + std::string(kKeyChars, ' ');
    keyed.emplace_back(ToLower(FirstChars(key, kKeyChars)), std::move(r));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}

}  // namespace zorv
