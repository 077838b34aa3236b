// The values of one call's dialog that the message texts read: its URIs,
// tags, sequence numbers, routes and media description.
#pragma once

#include <string>
#include <vector>

#include "voice/sip/digest_challenge.h"

namespace zorv::voice {

struct SipDialog {
  std::string RemoteUri;
  std::string LocalUri;
  std::string LocalTag;
  std::string RemoteTag;
  std::string CallId;
  std::string Branch;
  int LocalCSeq = 0;
  int RemoteCSeq = 0;
  std::string ViaLines;  // of the last request received, CR LF after each
  std::string FromLine;
  std::string ToLine;
  std::vector<std::string> RouteSet;
  std::string RemoteTarget;
  std::string ContactUri;
  std::string AuthorizationLine;  // the INVITE's credentials line, repeated in its ACK
  std::string MediaDirection = "sendrecv";
  long long SdpSessionId = 0;
  long long SdpVersion = 0;
  int LocalRtpPort = 0;
  int Codec = -1;  // payload type of the chosen codec; -1 for none
  std::string PeerNumber;
  std::string ReferTarget;
  DigestChallenge Challenge;
};

}  // namespace zorv::voice
