#include "delivery/fax/fax_server_commands.h"

#include "common/text/text_helpers.h"
#include "delivery/fax/fax_schedule.h"

namespace zorv {
namespace {

std::string Line(std::string_view code, std::string_view value) {
  return "@F" + std::string(code) + std::string(value) + "@\r\n";
}

// A value inside one command: the server reads "\@" and "\n" as text.
std::string CommandValue(std::string value) {
  ReplaceAllExact(value, "\r\n", "\\n");
  ReplaceAllExact(value, "\r", "\\n");
  ReplaceAllExact(value, "\n", "\\n");
  ReplaceAllExact(value, "@", "\\@");
  ReplaceAllExact(value, "\"", "'");
  return value;
}

const char* PriorityValue(int priority) {
  switch (priority) {
    case 0: return "99";
    case 2: return "25";
    default: return "50";
  }
}

}  // namespace

std::string FaxServerSubject(const FaxServerCommandValues& v, const ExpandForOwner& expand) {
  const std::string subject = expand(v.Subject);
  return Trim(subject.substr(0, subject.find('@')));
}

std::string FaxServerCommands(const FaxServerCommandValues& v, const ExpandForOwner& expand,
                              std::chrono::system_clock::time_point now) {
  std::string text = Trim(v.Subject);
  if (!text.empty()) text += "\r\n";
  if (v.Subject.find("@F101") == std::string::npos) text += Line("101", "%company%");
  if (v.Subject.find("@F110") == std::string::npos) text += Line("110", "%faxnumber%");
  if (v.Subject.find("@F211") == std::string::npos) text += Line("211", CommandValue(v.DialNumber));
  if (!Trim(v.Company).empty()) text += Line("201", CommandValue(Trim(v.Company)));
  if (!Trim(v.Attention).empty()) text += Line("202", CommandValue(Trim(v.Attention)));
  if (!Trim(v.CoverPage).empty()) text += Line("305", CommandValue(Trim(v.CoverPage)));
  if (!Trim(v.Memo).empty()) text += Line("316", CommandValue(Trim(v.Memo)));
  text = expand(text);
  if (const auto moment = FaxSendMoment(v.SendAt, v.FaxTime, now)) {
    text += Line("303", FaxServerDate(*moment));
    text += Line("304", FaxServerTime(*moment));
  }
  const std::string subject = FaxServerSubject(v, expand);
  if (!subject.empty()) text += Line("307", CommandValue(subject));
  text += Line("311", CommandValue(v.Owner));
  text += Line("301", PriorityValue(v.Priority));
  return text;
}

}  // namespace zorv
