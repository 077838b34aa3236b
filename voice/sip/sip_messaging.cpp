// The engine's messaging: OPTIONS and MESSAGE requests answered, MESSAGE
// sent with one retry after a challenge.
#include "voice/sip/account_request_texts.h"
#include "voice/sip/sip_engine.h"
#include "voice/sip/sip_id.h"
#include "voice/sip/sip_response_texts.h"

namespace zorv::voice {

void SipEngine::SendTextMessage(const std::shared_ptr<SipAccount>& account, std::string_view recipient,
                                std::string_view text) {
  RequireActive();
  auto guard = account->Lock();
  SipAccountFields& f = account->Fields();
  account->ResolveServer();
  if (f.LocalPort == 0) f.LocalPort = localPort_;
  const std::string message = MessageText(f, recipient, text, NextCSeq(), NewSipId(), NewSipId());
  f.PendingMessage = text;
  SendToServer(f, message);
}

void SipEngine::ProcessOptions(const SipMessage& m) {
  const auto account = FirstAccount();
  if (!account || !m.Status.empty()) return;
  SendToServer(account->Snapshot(), OkOptionsText(m, "OPTIONS"));
}

void SipEngine::ProcessMessage(const SipMessage& m) {
  const auto account = FirstAccount();
  if (!account) return;
  if (m.Status.empty()) {
    if (!m.RequestUser.empty()) SendToServer(account->Snapshot(), OkOptionsText(m, "MESSAGE"));
    return;
  }
  auto guard = account->Lock();
  SipAccountFields& f = account->Fields();
  if ((m.Status == "401" || m.Status == "407") && !f.PendingMessage.empty())
    SendToServer(f, MessageWithCredentialsText(f, m, f.PendingMessage, NextCSeq()));
  f.PendingMessage.clear();
}

}  // namespace zorv::voice
