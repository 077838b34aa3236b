// Placeholder expansion: %jobname%, %username%, dates, user fields, captured
// values, ERP query columns and company keys.
#pragma once

#include <string>
#include <string_view>

#include "core/job/job_state.h"
#include "core/process.h"

namespace zorv {

// Switches a caller sets for one expansion.
struct VariableOptions {
  // For SQL texts: every inserted value has its single quotes doubled, so a
  // value (a job title such as O'Brien, a captured text) cannot end the
  // literal it stands in.
  bool QuoteValuesForSql = false;
  // Form-variable references are removed instead of filled.
  bool BlankFormVariables = false;
  // For file and folder names: values that come from the job, its user or
  // its document cannot add folders ('/' and '\' become '_', a value of dots
  // only becomes '_'); folder placeholders such as %documentroot% stay paths.
  bool ValuesForFileName = false;
  // For documents of another format (rich-text labels): every value is
  // written through this encoder, so that it stays text there.
  std::string (*EncodeValue)(std::string_view) = nullptr;
  // The address of the mail being sent: what %email% and %emaildomain% stand for.
  std::string_view EmailAddress;
};

// Expands every placeholder of `text`; `user` is the user whose users-table
// row supplies the user fields (blank or a keyword user: the job's owner).
// Slots of form variables still empty take their defaults into `job`.
std::string ApplyVariables(const Process& rt, JobState& job, std::string_view text, std::string_view user);
std::string ApplyVariables(const Process& rt, JobState& job, std::string_view text, std::string_view user,
                           const VariableOptions& options);

// "%currentdatetime%" (yymmddhnnsszzz of the present time) and "%guid%".
std::string ApplyDateTimeGuid(std::string_view text);
// Replaces `reference` + "(from,to)" by that part of `value`, then every
// remaining `reference` by the whole value; with `encode`, what is put in
// is written through it.
void ApplySubstringModifier(std::string& text, std::string_view reference, std::string_view value,
                            std::string (*encode)(std::string_view) = nullptr);

// Small helpers of the engine.
std::string DocNameOf(std::string_view name);
std::string DocumentNumberOf(std::string_view text);
std::string EmailDomainOf(std::string_view address);
bool ContainsNoCase(std::string_view text, std::string_view part);
std::string SplitAtComma(std::string& text);
// Characters `from` to `to` (1-based, inclusive, clipped) of a UTF-8 text.
std::string CharRange(std::string_view text, long long from, long long to);
// ISO 8601 week number of a local date.
int IsoWeekNumber(const std::tm& date);

}  // namespace zorv
