// The text rules of an SMS sent through an HTTP gateway, shared by the job
// process and the voice program: the message as one line, and the gateway's
// reply as it is shown and judged.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The message text as one SMS line: CR and LF become blanks, then runs of
// blanks shrink (each pair to one, three times over).
std::string SmsLineText(std::string_view text);
// The gateway's reply as it is judged and shown: every line end CR LF, no
// TAB, no blank before a line end.
std::string NormaliseGatewayReply(std::string_view reply);
// Why the gateway's (normalised) reply means failure; empty when it means
// success: a blank SMSStatusOK wants an empty reply, a set one a reply
// that holds it. `shownUrl` names the request when there was no reply.
std::string GatewayReplyError(std::string_view reply, std::string_view statusOk, std::string_view shownUrl);

}  // namespace zorv
