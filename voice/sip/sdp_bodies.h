// The SDP bodies the user agent offers and answers: G.711, GSM and Speex
// audio with telephone events as payload type 101.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "voice/sip/sip_dialog.h"

namespace zorv::voice {

// The payload type of Speex, a dynamic type that needs its rtpmap line.
inline constexpr int kSpeexPayloadType = 110;

// The offer of an INVITE: every payload type of `codecs`, in order.
std::string SdpOffer(const SipDialog& dialog, std::string_view publicAddress, const std::vector<int>& codecs);
// The answer of a 200 OK: the call's chosen codec.
std::string SdpAnswer(const SipDialog& dialog, std::string_view publicAddress);

}  // namespace zorv::voice
