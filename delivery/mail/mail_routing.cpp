// Which transport carries a job's mail, and the small text rules the mail
// senders share.
#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"
#include "delivery/mail/mail_routing.h"

namespace zorv {

bool IsSmtpTransport(const Process& rt, JobState& job) {
  const Settings& s = rt.settings;
  const std::string overrule =
      ApplyVariables(rt, job, s.text(S::EMailProgramOverrule_Text), job.identity.JobOwnerLower);
  if (s.checked(S::UseSMTPMail_Checked) && overrule.find("MAPI") == std::string::npos) return true;
  if (s.checked(S::UseMapiMail_Checked)) return overrule.find("SMTP") != std::string::npos;
  return false;
}

std::string ExpandIfPercent(const Process& rt, JobState& job, std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  return ApplyVariables(rt, job, text, job.identity.VariablesOwner);
}

int EndsWith(std::string_view suffix, std::string_view text) {
  if (suffix.size() >= text.size()) return 0;
  return text.ends_with(suffix) ? 1 : 0;
}

}  // namespace zorv
