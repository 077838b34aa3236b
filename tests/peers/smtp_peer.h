// A real SMTP server on loopback for tests (aiosmtpd through Debian's
// python3): plain, STARTTLS required, or implicit TLS; optional AUTH and a
// required client certificate. It keeps each message's raw DATA bytes.
#pragma once

#include <string>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

// A self-signed certificate for 127.0.0.1 made with openssl: <base>.crt and
// <base>.key in `folder`. Empty `why` on success.
struct TestCertificate {
  std::string Cert, Key, Why;
};
TestCertificate MakeTestCertificate(const std::string& folder, const std::string& base);

struct SmtpPeerOptions {
  std::string Mode = "plain";  // "plain", "starttls" or "smtps"
  std::string Cert, Key;       // server certificate for the TLS modes
  std::string User, Password;  // AUTH required when set
  // The AUTH mechanisms offered, blank-separated; empty: LOGIN and PLAIN.
  // Any other name is offered and always refused.
  std::string Mechanisms;
  std::string ClientCa;        // a client certificate from this CA is required
  int RefuseFirstData = 0;     // the first n DATA commands are answered 451
  // "rcpt": the first RCPT is never answered; "data": the first message is
  // kept and never answered. Later sessions go on as usual.
  std::string HoldFirst;
};

// A TLS mode ("starttls", "smtps") with the server certificate `cert`.
SmtpPeerOptions TlsPeerOptions(const std::string& mode, const TestCertificate& cert);

class SmtpPeer {
 public:
  // On `port`, or on a free one when 0.
  explicit SmtpPeer(const SmtpPeerOptions& options = {}, int port = 0);
  ~SmtpPeer() = default;
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  // Empty when the server listens; else why not.
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  // Messages received so far.
  int Count() const;
  // Message n (1-based): raw DATA bytes, and the envelope ("from <addr>",
  // "to <addr>" lines, "tls" when the session was encrypted).
  std::string Message(int n) const;
  std::string Envelope(int n) const;
  // DATA commands refused so far.
  int Refused() const;
  // Waits up to ten seconds for `count` messages.
  bool WaitForCount(int count) const;
  // Waits up to ten seconds for the session held by HoldFirst.
  bool WaitForHold() const;

 private:
  // Starts the sink on port_; false when it ended before it was ready.
  bool Start(const SmtpPeerOptions& options);

  TempFolder dir_;
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace zorv::test
