// The SIP user agent on the command line: parse a datagram, register an
// account, send a MESSAGE. Passwords come on standard input; the engine's
// events are printed as they arrive.
#include <charconv>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "apps/zorvtool/tool_commands.h"
#include "common/files/whole_file.h"
#include "voice/sip/sip_engine.h"
#include "voice/sip/sip_message.h"

namespace zorv::tool {
namespace {

using namespace std::chrono_literals;
using voice::SipEvent;
using voice::SipEventKind;

constexpr std::string_view kUsage =
    "parse FILE | register HOST[:PORT] USER [--proxy H] [--stun H] [--expires N] [--local-port N] | "
    "message HOST[:PORT] USER RECIPIENT TEXT [--local-port N]";

struct SipOptions {
  std::vector<std::string> Positional;
  std::string Proxy;
  std::string Stun;
  std::optional<int> Expires;
  int LocalPort = 5060;
};

bool ToNumber(const std::string& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::optional<SipOptions> ReadOptions(const std::vector<std::string>& args) {
  SipOptions o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--proxy" || a == "--stun" || a == "--expires" || a == "--local-port";
    if (!valued) {
      o.Positional.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string& v = args[++i];
    int number = 0;
    if (a == "--proxy") o.Proxy = v;
    if (a == "--stun") o.Stun = v;
    if ((a == "--expires" || a == "--local-port") && !ToNumber(v, number)) return std::nullopt;
    if (a == "--expires") o.Expires = number;
    if (a == "--local-port") o.LocalPort = number;
  }
  return o;
}

std::string ReadPassword() {
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

void Print(const SipEvent& event) {
  switch (event.Kind) {
    case SipEventKind::Log:
      // A datagram that is not SIP is the STUN server's binding reply.
      if (voice::SipMessage(event.Text).CSeqMethod.empty() && !event.Text.starts_with("Dropped"))
        std::cout << "binding reply of " << event.Text.size() << " bytes\n";
      else
        std::cout << event.Text << "\n";
      break;
    case SipEventKind::RegistrationSucceeded: std::cout << "registration succeeded\n"; break;
    case SipEventKind::RegistrationEnded: std::cout << "registration ended\n"; break;
    case SipEventKind::Invite: std::cout << "incoming call\n"; break;
    case SipEventKind::CallEnded: std::cout << "call ended\n"; break;
    case SipEventKind::InviteOk: std::cout << "call answered\n"; break;
    case SipEventKind::Dtmf: std::cout << "key " << event.Text << "\n"; break;
    case SipEventKind::WavStopped: std::cout << "audio ended\n"; break;
  }
  std::cout.flush();
}

int Parse(const SipOptions& o) {
  if (o.Positional.size() != 1) return Usage("sip");
  const auto bytes = ReadWholeFile(o.Positional[0]);
  if (!bytes) {
    std::cerr << "zorvtool sip: cannot read " << o.Positional[0] << "\n";
    return 1;
  }
  const voice::SipMessage m(*bytes);
  const std::pair<const char*, const std::string*> fields[] = {
      {"status", &m.Status}, {"request-uri", &m.RequestUri}, {"request-user", &m.RequestUser},
      {"call-id", &m.CallId}, {"cseq-number", &m.CSeqNumber}, {"cseq-method", &m.CSeqMethod},
      {"from", &m.From.Line}, {"from-tag", &m.From.Tag}, {"from-uri", &m.From.Uri}, {"from-user", &m.From.User},
      {"from-host-port", &m.From.HostAndPort}, {"from-host", &m.From.Host}, {"to", &m.To.Line},
      {"to-tag", &m.To.Tag}, {"to-uri", &m.To.Uri}, {"to-user", &m.To.User}, {"to-host-port", &m.To.HostAndPort},
      {"to-host", &m.To.Host}, {"rport", &m.Rport}, {"response-host", &m.ResponseHost},
      {"response-port", &m.ResponsePort}, {"contact-uri", &m.ContactUri}, {"contact-host", &m.ContactHost},
      {"contact-port", &m.ContactPort}, {"nonce", &m.Nonce}, {"realm", &m.Realm}, {"opaque", &m.Opaque},
      {"qop", &m.Qop}, {"dtmf", &m.DtmfKey}, {"sdp-address", &m.SdpAddress}, {"sdp-audio-port", &m.SdpAudioPort}};
  for (const auto& [name, value] : fields) std::cout << name << ": " << *value << "\n";
  std::string lines = m.ViaLines;
  for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos; lines.erase(0, at + 2))
    std::cout << "via: " << lines.substr(0, at) << "\n";
  for (const std::string& route : m.RecordRoutes()) std::cout << "record-route: " << route << "\n";
  std::cout << "payload-types:";
  for (const int type : m.PayloadTypes()) std::cout << " " << type;
  std::cout << "\nbody-length: " << m.Body.size() << "\n";
  return 0;
}

// An active engine with its event queue, on the options' local port.
struct ToolEngine {
  std::shared_ptr<voice::SipEventQueue> Events = std::make_shared<voice::SipEventQueue>();
  std::unique_ptr<voice::SipEngine> Engine;

  explicit ToolEngine(int localPort) {
    voice::SipEngineOptions options;
    options.LocalPort = localPort;
    options.Events = Events;
    Engine = std::make_unique<voice::SipEngine>(options);
    Engine->SetActive(true);
  }
};

int Register(const SipOptions& o) {
  if (o.Positional.size() != 2) return Usage("sip");
  const std::string password = ReadPassword();
  ToolEngine tool(o.LocalPort);
  auto account = tool.Engine->AddAccount(o.Positional[0], o.Positional[1], password, o.Proxy, o.Stun);
  if (o.Expires) account->SetExpires(*o.Expires);
  tool.Engine->RegisterAccount(account);
  // Long enough for the engine to give up an unanswered REGISTER itself.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto event = tool.Events->WaitFor(500ms);
    if (event) Print(*event);
    if (event && event->Kind == SipEventKind::RegistrationSucceeded) return 0;
    if (event && event->Kind == SipEventKind::RegistrationEnded) return 1;
    if (account->RegistrationState() == voice::kNotRegistered) {
      std::cout << "not registered\n";
      return 1;
    }
  }
  std::cout << "no answer\n";
  return 1;
}

int Message(const SipOptions& o) {
  if (o.Positional.size() != 4) return Usage("sip");
  const std::string password = ReadPassword();
  ToolEngine tool(o.LocalPort);
  auto account = tool.Engine->AddAccount(o.Positional[0], o.Positional[1], password, "", "");
  tool.Engine->SendTextMessage(account, o.Positional[2], o.Positional[3]);
  int challenges = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto event = tool.Events->WaitFor(500ms);
    if (!event) continue;
    Print(*event);
    if (event->Kind != SipEventKind::Log) continue;
    const voice::SipMessage reply(event->Text);
    if (reply.CSeqMethod != "MESSAGE" || reply.Status.empty() || reply.Status[0] == '1') continue;
    if (reply.Status == "200") return 0;
    // The engine repeats the MESSAGE once with credentials.
    if ((reply.Status == "401" || reply.Status == "407") && ++challenges == 1) continue;
    return 1;
  }
  std::cout << "no answer\n";
  return 1;
}

int RunSip(const std::vector<std::string>& args) {
  const auto options = ReadOptions(args);
  if (args.empty() || !options) return Usage("sip");
  try {
    if (args[0] == "parse") return Parse(*options);
    if (args[0] == "register") return Register(*options);
    if (args[0] == "message") return Message(*options);
  } catch (const std::exception& e) {
    std::cerr << "zorvtool sip: " << e.what() << "\n";
    return 1;
  }
  return Usage("sip");
}

const ToolCommandRegistrar registrar{{"sip", kUsage, RunSip}};

}  // namespace
}  // namespace zorv::tool
