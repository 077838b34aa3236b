#include "voice/sip/sdp_bodies.h"

#include <algorithm>

namespace zorv::voice {

namespace {

std::string Head(const SipDialog& dialog, std::string_view publicAddress, std::string_view connectionAddress) {
  std::string sdp = "v=0\r\n";
  sdp += "o=- " + std::to_string(dialog.SdpSessionId) + " " + std::to_string(dialog.SdpVersion) + " IN IP4 ";
  sdp.append(publicAddress).append("\r\n");
  sdp += "s=SipClient\r\n";
  sdp.append("c=IN IP4 ").append(connectionAddress).append("\r\n");
  sdp += "t=0 0\r\n";
  return sdp;
}

std::string MediaLine(const SipDialog& dialog, const std::vector<int>& types) {
  std::string line = "m=audio " + std::to_string(dialog.LocalRtpPort) + " RTP/AVP";
  for (const int type : types) line += " " + std::to_string(type);
  line += " 101\r\n";
  // A dynamic payload type means nothing to the peer without its rtpmap.
  if (std::find(types.begin(), types.end(), kSpeexPayloadType) != types.end())
    line += "a=rtpmap:" + std::to_string(kSpeexPayloadType) + " speex/8000\r\n";
  return line + "a=rtpmap:101 telephone-event/8000\r\n";
}

}  // namespace

std::string SdpOffer(const SipDialog& dialog, std::string_view publicAddress, const std::vector<int>& codecs) {
  const bool held = dialog.MediaDirection == "sendonly";
  std::string sdp = Head(dialog, publicAddress, held ? std::string_view("0.0.0.0") : publicAddress);
  sdp += MediaLine(dialog, codecs);
  sdp += "a=fmtp:101 0-15\r\n";
  sdp += "a=ptime:20\r\n";
  sdp += "a=" + dialog.MediaDirection + "\r\n";
  return sdp;
}

std::string SdpAnswer(const SipDialog& dialog, std::string_view publicAddress) {
  std::string sdp = Head(dialog, publicAddress, publicAddress);
  std::vector<int> chosen;
  if (dialog.Codec >= 0) chosen.push_back(dialog.Codec);
  sdp += MediaLine(dialog, chosen);
  sdp += "a=fmtp:101 0-16\r\n";
  sdp += "a=sendrecv\r\n";
  return sdp;
}

}  // namespace zorv::voice
