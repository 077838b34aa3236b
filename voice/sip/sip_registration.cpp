// The engine's registration: STUN, REGISTER and un-REGISTER with their
// digest retries, and the responses that move an account between states.
#include "common/text/text_helpers.h"
#include "voice/sip/account_request_texts.h"
#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_engine.h"
#include "voice/sip/sip_id.h"
#include "voice/sip/stun_binding.h"

namespace zorv::voice {

namespace {

// The first digit of a status as a number; `nonDigit` for anything else.
int StatusClass(const std::string& status, int nonDigit) {
  return !status.empty() && status[0] >= '0' && status[0] <= '9' ? status[0] - '0' : nonDigit;
}

void StoreChallenge(SipAccountFields& f, const SipMessage& m) {
  f.Challenge = DigestChallenge{};
  f.Challenge.LastStatus = m.Status;
  f.Challenge.Opaque = m.Opaque;
  f.Challenge.Qop = m.Qop;
  f.Challenge.Nonce = m.Nonce;
  f.Challenge.Realm = m.Realm;
  f.ReceivedPort = m.Rport;
}

}  // namespace

void SipEngine::RegisterAccount(const std::shared_ptr<SipAccount>& account) {
  auto guard = account->Lock();
  SipAccountFields& f = account->Fields();
  account->ResolveServer();
  if (f.StunAddress.empty() && !f.StunServer.empty()) f.StunAddress = LookupHostAddressOrEmpty(f.StunServer);
  f.LocalPort = localPort_;
  if (f.StunAddress.empty()) {
    SendRegister(account);
    return;
  }
  f.StateTime = Now();
  f.RegistrationState = kStunRequestSent;
  SendDatagram(StunBindingRequest(account->StunTransactionId()), f.StunAddress, kStunPort);
}

void SipEngine::SendRegister(const std::shared_ptr<SipAccount>& account) {
  RequireActive();
  auto guard = account->Lock();
  SipAccountFields& f = account->Fields();
  f.Branch = NewSipBranch();
  account->ResolveServer();
  const std::string text = RegisterText(f, NextCSeq());
  f.StateTime = Now();
  f.RegistrationState = kRegisterSent;
  SendToServer(f, text);
}

void SipEngine::UnregisterAccount(const std::shared_ptr<SipAccount>& account) {
  auto guard = account->Lock();
  SipAccountFields& f = account->Fields();
  f.Branch = NewSipBranch();
  RequireActive();
  account->ResolveServer();
  const std::string text = UnregisterText(f, NextCSeq());
  f.StateTime = Now();
  f.RegistrationState = kUnregisterSent;
  SendToServer(f, text);
}

void SipEngine::ProcessStunReply(const SipMessage& message) {
  StunBindingReply reply;
  if (!ReadStunBindingReply(message.RawText, reply)) return;
  const auto account = FindAccountById(reply.TransactionId);
  if (!account) return;
  auto guard = account->Lock();
  if (account->Fields().RegistrationState != kStunRequestSent) return;
  if (!reply.MappedAddress.empty()) account->Fields().MappedAddress = reply.MappedAddress;
  SendRegister(account);
}

void SipEngine::ProcessRegisterResponse(const SipMessage& m) {
  const auto account = FindAccountById(m.CallId);
  if (!account) return;
  auto guard = account->Lock();
  SipAccountFields& f = account->Fields();
  const bool challenge = m.Status == "401" || m.Status == "407";
  switch (f.RegistrationState) {
    case kRegisterSent:
      if (m.Status == "200") {
        Post(SipEventKind::RegistrationSucceeded, account);
        f.RegistrationState = kRegistered;
        f.RegistrationTag = m.To.Tag;
      } else if (challenge) {
        f.RegistrationState = kRegisterWithCredentialsSent;
        StoreChallenge(f, m);
        f.FromTag = NewSipTag();
        f.Branch = NewSipBranch();
        SendToServer(f, f.Expires != 0 ? RegisterWithCredentialsText(f, NextCSeq())
                                        : UnregisterWithCredentialsText(f, NextCSeq()));
      } else if (StatusClass(m.Status, 4) > 2) {
        f.RegistrationState = kNotRegistered;
        Post(SipEventKind::RegistrationEnded, account);
      }
      break;
    case kRegisterWithCredentialsSent:
      if (m.Status == "200") {
        f.RegistrationState = kRegistered;
        Post(SipEventKind::RegistrationSucceeded, account);
        f.RegistrationTag = m.To.Tag;
      } else if (StatusClass(m.Status, 3) > 2) {
        f.RegistrationState = kNotRegistered;
      }
      break;
    case kUnregisterSent:
      if (m.Status == "200") {
        f.RegistrationState = kNotRegistered;
        Post(SipEventKind::RegistrationEnded, account);
      } else if (challenge) {
        StoreChallenge(f, m);
        f.FromTag = NewSipTag();
        f.RegistrationState = kUnregisterWithCredentialsSent;
        f.FromTag = NewSipTag();
        f.Branch = NewSipBranch();
        SendToServer(f, UnregisterWithCredentialsText(f, NextCSeq()));
      } else if (StatusClass(m.Status, 4) > 2) {
        f.RegistrationState = kNotRegistered;
      }
      break;
    case kUnregisterWithCredentialsSent:
      if (m.Status == "200" || StatusClass(m.Status, 3) > 2) f.RegistrationState = kNotRegistered;
      Post(SipEventKind::RegistrationEnded, account);
      break;
    default:
      break;
  }
}

}  // namespace zorv::voice
