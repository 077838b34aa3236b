// The engine against a SIP server the test plays: registration per state,
// digest retries, STUN, timeouts on a clock the test moves, messaging, and
// datagrams from strangers.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scripted_sip_peer.h"
#include "voice/sip/digest_auth.h"
#include "voice/sip/sip_engine.h"

namespace zorv::voice {
namespace {

using testing_peer::ResponseTo;
using testing_peer::ScriptedSipPeer;
using namespace std::chrono_literals;

constexpr const char* kChallenge = "Digest realm=\"zorv\", nonce=\"n0nce\", qop=\"auth\", opaque=\"op\"";

class SipEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    SipEngineOptions options;
    options.LocalPort = 0;
    options.Events = events_;
    options.Clock = [this] { return SipClock::time_point(now_.load()); };
    options.MaintainEverySecond = false;
    engine_ = std::make_unique<SipEngine>(options);
    engine_->SetActive(true);
    account_ = engine_->AddAccount(server_.HostPort(), "alice", "pw", "", "");
  }

  // A new engine and account; what the old engine sent is read and dropped.
  void Restart() {
    engine_.reset();
    while (server_.Receive(50ms)) {
    }
    events_ = std::make_shared<SipEventQueue>();
    seen_.clear();
    SetUp();
  }

  void Advance(std::chrono::seconds by) { now_ = now_.load() + std::chrono::duration_cast<SipClock::duration>(by); }

  // The next request the server receives, parsed.
  SipMessage Next() {
    auto text = server_.Receive();
    if (!text) throw std::runtime_error("the server received nothing");
    return SipMessage(*text);
  }

  // Sends `text` from `peer` and waits until the engine has read it (its log
  // event); other events are kept in `seen_`.
  void Deliver(ScriptedSipPeer& peer, const std::string& text) {
    peer.Send(text, engine_->LocalPort());
    const std::string head = text.substr(0, text.find("\r\n"));
    for (int i = 0; i < 100; ++i) {
      auto event = events_->WaitFor(10s);
      if (!event) break;
      if (event->Kind == SipEventKind::Log && (event->Text.starts_with(head) || event->Text.starts_with("Dropped")))
        return (void)logs_.push_back(event->Text);
      seen_.push_back(event->Kind);
    }
    FAIL() << "the engine did not read " << head;
  }
  void Deliver(const std::string& text) { Deliver(server_, text); }

  // The registration events since the last call.
  std::vector<SipEventKind> TakeEvents() {
    while (auto event = events_->Take())
      if (event->Kind != SipEventKind::Log) seen_.push_back(event->Kind);
    return std::exchange(seen_, {});
  }

  int State() const { return account_->RegistrationState(); }

  // Brings the account to `state` and returns the last request the server got.
  SipMessage ReachState(int state) {
    engine_->RegisterAccount(account_);
    SipMessage request = Next();
    if (state == kRegisterWithCredentialsSent || state >= kRegistered) {
      if (state == kRegisterWithCredentialsSent) {
        Deliver(ResponseTo(request, "401 Unauthorized", kChallenge));
        request = Next();
      } else {
        Deliver(ResponseTo(request, "200 OK"));
      }
    }
    if (state >= kUnregisterSent) {
      engine_->UnregisterAccount(account_);
      request = Next();
    }
    if (state == kUnregisterWithCredentialsSent) {
      Deliver(ResponseTo(request, "407 Proxy Authentication Required", kChallenge));
      request = Next();
    }
    EXPECT_EQ(State(), state);
    TakeEvents();
    return request;
  }

  std::shared_ptr<SipEventQueue> events_ = std::make_shared<SipEventQueue>();
  std::atomic<SipClock::duration> now_{SipClock::duration(std::chrono::hours(1000))};
  ScriptedSipPeer server_{"127.0.0.2"};
  std::unique_ptr<SipEngine> engine_;
  std::shared_ptr<SipAccount> account_;
  std::vector<SipEventKind> seen_;
  std::vector<std::string> logs_;
};

struct ResponseCase {
  const char* name;
  int from;
  const char* status;
  int to;
  std::optional<SipEventKind> event;
  const char* retryHeader;  // the credentials header of the request that follows; "" for none
};

TEST_F(SipEngineTest, RegistrationResponsesPerState) {
  using K = SipEventKind;
  const ResponseCase cases[] = {
      {"RegisterOk", kRegisterSent, "200 OK", kRegistered, K::RegistrationSucceeded, ""},
      {"Register401", kRegisterSent, "401 Unauthorized", kRegisterWithCredentialsSent, std::nullopt, "Authorization"},
      {"Register407", kRegisterSent, "407 Proxy Authentication Required", kRegisterWithCredentialsSent, std::nullopt,
       "Proxy-Authorization"},
      {"Register404", kRegisterSent, "404 Not Found", kNotRegistered, K::RegistrationEnded, ""},
      {"CredentialsOk", kRegisterWithCredentialsSent, "200 OK", kRegistered, K::RegistrationSucceeded, ""},
      {"Credentials401", kRegisterWithCredentialsSent, "401 Unauthorized", kNotRegistered, std::nullopt, ""},
      {"UnregisterOk", kUnregisterSent, "200 OK", kNotRegistered, K::RegistrationEnded, ""},
      {"Unregister401", kUnregisterSent, "401 Unauthorized", kUnregisterWithCredentialsSent, std::nullopt,
       "Authorization"},
      {"Unregister500", kUnregisterSent, "500 Server Error", kNotRegistered, std::nullopt, ""},
      {"UnregisterCredentialsOk", kUnregisterWithCredentialsSent, "200 OK", kNotRegistered, K::RegistrationEnded, ""},
      {"UnregisterCredentials403", kUnregisterWithCredentialsSent, "403 Forbidden", kNotRegistered,
       K::RegistrationEnded, ""},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    const SipMessage request = ReachState(c.from);
    Deliver(ResponseTo(request, c.status, kChallenge));
    EXPECT_EQ(State(), c.to);
    const auto events = TakeEvents();
    EXPECT_EQ(events, c.event ? std::vector<SipEventKind>{*c.event} : std::vector<SipEventKind>{});
    if (*c.retryHeader == '\0') continue;
    const SipMessage retry = Next();
    EXPECT_EQ(retry.CSeqMethod, "REGISTER");
    EXPECT_NE(retry.RawText.find(std::string("\r\n") + c.retryHeader + ": Digest username=\"alice\""),
              std::string::npos)
        << retry.RawText;
    EXPECT_EQ(retry.CallId, request.CallId);
    EXPECT_GT(std::stoi(retry.CSeqNumber), std::stoi(request.CSeqNumber));
    const bool unregister = c.from == kUnregisterSent;
    EXPECT_EQ(retry.RawText.find("Expires: 0\r\n") != std::string::npos, unregister);
  }
}

TEST_F(SipEngineTest, RegistrationWithCredentialsCarriesTheRightResponse) {
  const SipMessage request = ReachState(kRegisterSent);
  EXPECT_EQ(request.RequestUri, "sip:" + server_.HostPort());
  Deliver(ResponseTo(request, "401 Unauthorized", "Digest realm=\"zorv\", nonce=\"n0nce\""));
  const SipMessage retry = Next();
  const std::string expected = DigestResponse("REGISTER", "", server_.HostPort(), "", "", "n0nce", "", "pw", "zorv",
                                              "alice");
  EXPECT_NE(retry.RawText.find("response=\"" + expected + "\",opaque=\"\",algorithm=MD5\r\n"), std::string::npos)
      << retry.RawText;
}

TEST_F(SipEngineTest, DatagramsFromStrangersAreDroppedAndLogged) {
  const SipMessage request = ReachState(kRegisterSent);
  ScriptedSipPeer stranger("127.0.0.9");
  Deliver(stranger, ResponseTo(request, "404 Not Found"));
  EXPECT_EQ(logs_.back(), "Dropped a datagram from 127.0.0.9:" + std::to_string(stranger.Port()) +
                              ": not a server of an account");
  EXPECT_EQ(State(), kRegisterSent);
  Deliver(ResponseTo(request, "200 OK"));
  EXPECT_EQ(State(), kRegistered);

  const std::string options =
      "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.9:5060;branch=z9hG4bKx\r\n"
      "From: <sip:x@127.0.0.9>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: o1\r\nCSeq: 1 OPTIONS\r\n\r\n";
  Deliver(stranger, options);
  EXPECT_TRUE(logs_.back().starts_with("Dropped")) << logs_.back();
  EXPECT_FALSE(stranger.Receive(300ms)) << "a stranger was answered";
  // Nor is another port of the server's own host the server.
  ScriptedSipPeer sameHost(server_.Address());
  Deliver(sameHost, options);
  EXPECT_EQ(logs_.back(), "Dropped a datagram from " + server_.Address() + ":" + std::to_string(sameHost.Port()) +
                              ": not a server of an account");
  // A STUN reply counts only from the STUN server's port.
  engine_->ReceiveSipDatagram(server_.Address(), 5060, std::string("\x01\x01\x00\x00", 4) + std::string(16, 'A'));
  EXPECT_EQ(State(), kRegistered);
}

TEST_F(SipEngineTest, OptionsMessageAndNotifyAreAnswered) {
  ReachState(kRegistered);
  const struct {
    const char* method;
    const char* requestLine;
  } requests[] = {{"OPTIONS", "OPTIONS sip:alice@127.0.0.1 SIP/2.0"},
                  {"MESSAGE", "MESSAGE sip:alice@127.0.0.1 SIP/2.0"},
                  {"NOTIFY", "NOTIFY sip:alice@127.0.0.1 SIP/2.0"}};
  for (const auto& r : requests) {
    const std::string text = std::string(r.requestLine) + "\r\nVia: SIP/2.0/UDP " + server_.HostPort() +
                             ";branch=z9hG4bKq\r\nFrom: <sip:bob@127.0.0.2>;tag=9\r\nTo: <sip:alice@127.0.0.1>\r\n"
                             "Call-ID: req-" + r.method + "\r\nCSeq: 4 " + r.method + "\r\nContent-Length: 0\r\n\r\n";
    Deliver(text);
    const SipMessage reply = Next();
    EXPECT_EQ(reply.Status, "200") << r.method;
    EXPECT_EQ(reply.CSeqMethod, r.method);
    EXPECT_EQ(reply.CallId, std::string("req-") + r.method);
    EXPECT_EQ(reply.RawText.find("Allow: INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, INFO, MESSAGE\r\n") !=
                  std::string::npos,
              std::string(r.method) != "NOTIFY");
  }
}

TEST_F(SipEngineTest, MessageIsRepeatedOnceWithCredentials) {
  engine_->SendTextMessage(account_, "bob", "Your fax has arrived\r\n");
  const SipMessage first = Next();
  EXPECT_EQ(first.RequestUri, "sip:bob@" + server_.HostPort());
  EXPECT_EQ(first.Body, "Your fax has arrived");
  Deliver(ResponseTo(first, "407 Proxy Authentication Required", "Digest realm=\"zorv\", nonce=\"m1\""));
  const SipMessage second = Next();
  EXPECT_EQ(second.CSeqMethod, "MESSAGE");
  EXPECT_EQ(second.Body, "Your fax has arrived");
  EXPECT_NE(second.RawText.find("Proxy-Authorization: Digest username=\"alice\",realm=\"zorv\",nonce=\"m1\",uri=\"sip:bob@" +
                                server_.HostPort() + "\""),
            std::string::npos)
      << second.RawText;
  Deliver(ResponseTo(second, "407 Proxy Authentication Required", "Digest realm=\"zorv\", nonce=\"m2\""));
  EXPECT_EQ(account_->Snapshot().PendingMessage, "");
  EXPECT_FALSE(server_.Receive(300ms)) << "the MESSAGE was repeated twice";
}

TEST_F(SipEngineTest, TimeoutsAndRefreshOnTheEnginesClock) {
  // An unanswered REGISTER is given up after 20 s.
  ReachState(kRegisterSent);
  Advance(20s);
  engine_->MaintainSipState();
  EXPECT_EQ(State(), kRegisterSent);
  Advance(1s);
  engine_->MaintainSipState();
  EXPECT_EQ(State(), kNotRegistered);
  EXPECT_EQ(TakeEvents(), std::vector<SipEventKind>{SipEventKind::RegistrationEnded});

  // A registration is refreshed 600 s after its stamp.
  engine_->RegisterAccount(account_);
  Deliver(ResponseTo(Next(), "200 OK"));
  Advance(600s);
  engine_->MaintainSipState();
  EXPECT_EQ(State(), kRegistered);
  EXPECT_FALSE(server_.Receive(200ms));
  Advance(1s);
  engine_->MaintainSipState();
  EXPECT_EQ(State(), kRegisterSent);
  const SipMessage refresh = Next();
  EXPECT_EQ(refresh.CSeqMethod, "REGISTER");
  EXPECT_EQ(refresh.CallId, account_->Snapshot().CallId);
}

TEST_F(SipEngineTest, StunRequestThenRegisterWithTheMappedAddress) {
  ScriptedSipPeer stun("127.0.0.3", 3478);
  auto account = engine_->AddAccount(server_.HostPort(), "bob", "pw", "", "127.0.0.3");
  engine_->RegisterAccount(account);
  EXPECT_EQ(account->RegistrationState(), kStunRequestSent);
  const std::string id = account->StunTransactionId();
  EXPECT_EQ(id, account->Snapshot().CallId.substr(15, 16));
  EXPECT_EQ(engine_->FindAccountById(id), account);

  const struct {
    const char* name;
    std::string attribute;
    const char* mapped;
  } replies[] = {
      {"MappedAddress", std::string("\x00\x01\x00\x08\x00\x01\x13\x88\xC6\x33\x64\x04", 12), "198.51.100.4"},
      {"OtherAttribute", std::string("\x80\x20\x00\x08\x00\x01\x13\x88\xC6\x33\x64\x04", 12), ""},
  };
  for (const auto& r : replies) {
    SCOPED_TRACE(r.name);
    {
      auto guard = account->Lock();
      account->Fields().RegistrationState = kStunRequestSent;
      account->Fields().MappedAddress.clear();
    }
    const std::string reply = std::string("\x01\x01\x00\x0c", 4) + id + r.attribute;
    engine_->ReceiveSipDatagram("127.0.0.3", 3478, reply);
    EXPECT_EQ(account->RegistrationState(), kRegisterSent);
    EXPECT_EQ(account->Snapshot().MappedAddress, r.mapped);
    const SipMessage request = Next();
    const std::string contact = *r.mapped ? r.mapped : account->Snapshot().LocalAddress;
    EXPECT_NE(request.RawText.find("Contact: <sip:bob@" + contact + ":"), std::string::npos) << request.RawText;
    // A second reply to the same request changes nothing.
    engine_->ReceiveSipDatagram("127.0.0.3", 3478, reply);
    EXPECT_FALSE(server_.Receive(200ms));
  }

  // Without a reply the REGISTER follows after 3 s.
  {
    auto guard = account->Lock();
    account->Fields().RegistrationState = kNotRegistered;
  }
  engine_->RegisterAccount(account);
  const auto request = stun.Receive();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(*request, std::string("\x00\x01\x00\x08", 4) + id + std::string("\x00\x03\x00\x04\x00\x00\x00\x00", 8));
  Advance(3s);
  engine_->MaintainSipState();
  EXPECT_EQ(account->RegistrationState(), kStunRequestSent);
  Advance(1s);
  engine_->MaintainSipState();
  EXPECT_EQ(account->RegistrationState(), kRegisterSent);
  EXPECT_EQ(Next().CSeqMethod, "REGISTER");
}

TEST_F(SipEngineTest, ActivityRules) {
  try {
    engine_->SetActive(true);
    FAIL() << "activated twice";
  } catch (const SipEngineError& e) {
    EXPECT_STREQ(e.what(), "Already active");
  }
  // Deactivation un-registers a registered account.
  ReachState(kRegistered);
  engine_->SetActive(false);
  const SipMessage unregister = Next();
  EXPECT_NE(unregister.RawText.find("Contact: *\r\n"), std::string::npos);
  EXPECT_FALSE(engine_->Active());
  EXPECT_EQ(engine_->FirstAccount(), nullptr);
  try {
    engine_->SendTextMessage(account_, "bob", "x");
    FAIL() << "sent while inactive";
  } catch (const SipEngineError& e) {
    EXPECT_STREQ(e.what(), "not active");
  }
}

TEST(SipAccount, NewAccountsAndTheirAddresses) {
  const auto now = SipClock::now();
  SipAccount account("127.0.0.2:5070", "alice", "pw", "", "", now);
  const SipAccountFields f = account.Snapshot();
  EXPECT_EQ(f.CallId.size(), 32u);
  EXPECT_EQ(f.FromTag.size(), 9u);
  EXPECT_EQ(f.Branch, "z9hG4bK" + f.CallId);
  EXPECT_EQ(f.RegistrationState, kNotRegistered);
  EXPECT_EQ(f.Expires, 3600);
  EXPECT_EQ(f.StateTime, now);

  account.ResolveServer();
  EXPECT_EQ(account.Snapshot().ServerAddress, "127.0.0.2");
  EXPECT_EQ(account.Snapshot().ServerPort, 5070);
  // Loopback towards the server gives the address of "localhost".
  EXPECT_EQ(account.Snapshot().LocalAddress, LocalHostAddress());
  EXPECT_EQ(account.Snapshot().PublicAddress(), LocalHostAddress());
  {
    auto guard = account.Lock();
    account.Fields().LocalAddress = "kept";
  }
  account.SetServerAddress("127.0.0.2");
  EXPECT_EQ(account.Snapshot().LocalAddress, "kept");

  SipAccount proxied("sip.example.invalid", "bob", "pw", "127.0.0.4", "", now);
  proxied.ResolveServer();
  EXPECT_EQ(proxied.Snapshot().ServerAddress, "127.0.0.4");
  EXPECT_EQ(proxied.Snapshot().ServerPort, 5060);
  EXPECT_EQ(proxied.Snapshot().Peers, (std::vector<SipPeerEndpoint>{{"127.0.0.4", 5060}}));
}

}  // namespace
}  // namespace zorv::voice
