// The shared libcurl layer against real peers on loopback: time limits, the
// server certificate check and its opt-out, a trusted server certificate,
// and what the trace lets through.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "peers/smtp_peer.h"
#include "platform/net/curl_session.h"
#include "test_support.h"

namespace zorv::test {
namespace {

using net::CurlSession;
using net::TransferOptions;
using net::TransferResult;

// A listener that accepts connections into its backlog and never answers.
class SilentListener {
 public:
  // Binds with sin_port left at zero, so the kernel picks a free port and getsockname reads it
  // back. Nothing calls accept: the kernel completes each handshake from the backlog, so a client
  // connects and then waits for bytes that never come.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // In and out argument: getsockname needs the buffer size going in and overwrites it with the
    // size of the address.
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CurlSession, APeerThatNeverAnswersEndsAtTheOverallLimit) {
  // One listener serves all three schemes. Its connections are never accepted, so they stay
  // queued, and three fit the backlog of 4.
  SilentListener silent;
  for (const std::string scheme : {"smtp", "http", "ftp"}) {
    CurlSession session;
    TransferOptions options;
    // Short enough to keep the test quick. The connection itself succeeds, so only this overall
    // limit can end the wait for a greeting or a response.
    options.Limits.Overall = std::chrono::milliseconds(300);
    ASSERT_FALSE(session.Configure(scheme + "://127.0.0.1:" + std::to_string(silent.port()) + "/", options).failed());
    TransferResult result = session.Perform();
    EXPECT_EQ(result.Code, CURLE_OPERATION_TIMEDOUT) << scheme << ": " << result.Error;
    EXPECT_FALSE(result.Error.empty());
  }
}

TEST(CurlSession, AnUnreadableCertificateFileIsNamed) {
  TempFolder dir;
  CurlSession session;
  TransferOptions options;
  options.Tls.CaFile = dir.file("missing.pem");
  // Configure itself has to report the missing file. Perform is never called, so nothing needs to
  // listen on this port.
  const Outcome configured = session.Configure("smtps://127.0.0.1:1/", options);
  EXPECT_TRUE(configured.failed());
  EXPECT_NE(configured.Failure.find("missing.pem"), std::string::npos) << configured.Failure;
}

// One message over implicit TLS with the given TLS options.
TransferResult SendOverTls(const SmtpPeer& peer, const net::TlsOptions& tls, std::vector<std::string>* trace = nullptr,
                           const std::string& password = "") {
  CurlSession session;
  TransferOptions options;
  options.Tls = tls;
  // Without a password the user stays empty too, so callers that only test certificates ask for no
  // login.
  options.User = password.empty() ? "" : "mailer";
  options.Password = password;
  const Outcome configured = session.Configure("smtps://127.0.0.1:" + std::to_string(peer.port()), options);
  EXPECT_FALSE(configured.failed()) << configured.Failure;
  // libcurl keeps only the pointer to this list, so it must outlive Perform and is freed after it.
  curl_slist* rcpt = curl_slist_append(nullptr, "<bob@example.com>");
  curl_easy_setopt(session.handle(), CURLOPT_MAIL_FROM, "<alice@example.com>");
  curl_easy_setopt(session.handle(), CURLOPT_MAIL_RCPT, rcpt);
  session.SetUpload("From: alice@example.com\r\nSubject: t\r\n\r\nbody\r\n");
  // The lambda holds the caller's pointer, so the vector must live until Perform has returned.
  if (trace) session.SetTrace([trace](const std::string& line) { trace->push_back(line); });
  TransferResult result = session.Perform();
  curl_slist_free_all(rcpt);
  return result;
}

TEST(CurlSession, TheServerCertificateIsCheckedUnlessSwitchedOff) {
  TempFolder dir;
  TestCertificate server = MakeTestCertificate(dir.path(), "server");
  ASSERT_TRUE(server.Why.empty()) << server.Why;
  SmtpPeer peer(TlsPeerOptions("smtps", server));
  ASSERT_TRUE(peer.failure().empty()) << peer.failure();

  struct Case {
    const char* name;
    net::TlsOptions tls;
    bool delivered;
  };
  net::TlsOptions unknown;  // the system store does not know the test's certificate
  net::TlsOptions viaCa;
  // This case and the next name the same certificate file, but through two different options, so
  // each way of trusting it is tested alone.
  viaCa.CaFile = server.Cert;
  net::TlsOptions viaServerCert;
  viaServerCert.TrustedServerCertFile = server.Cert;
  net::TlsOptions optedOut;
  optedOut.VerifyPeer = false;
  const Case cases[] = {{"unknown", unknown, false},
                        {"ca file", viaCa, true},
                        {"trusted server certificate", viaServerCert, true},
                        {"verification off", optedOut, true}};
  // Running total over all cases, because they share one peer: it goes 0, 1, 2, 3 as the last
  // three cases deliver.
  int expected = 0;
  for (const Case& c : cases) {
    TransferResult result = SendOverTls(peer, c.tls);
    EXPECT_EQ(result.ok(), c.delivered) << c.name << ": " << result.Error;
    if (c.delivered) {
      ++expected;
    } else {
      EXPECT_EQ(result.Code, CURLE_PEER_FAILED_VERIFICATION) << result.Error;
      EXPECT_NE(result.Error.find("certificate"), std::string::npos) << result.Error;
    }
    // The client can finish before the peer has counted the message, hence the wait. After a
    // refused certificate the total is unchanged, and the exact comparison below catches a message
    // that got through anyway.
    ASSERT_TRUE(peer.WaitForCount(expected));
    EXPECT_EQ(peer.Count(), expected) << c.name;
  }
}

TEST(CurlSession, TheTraceCarriesNeitherTheAuthExchangeNorTheMessage) {
  TempFolder dir;
  TestCertificate server = MakeTestCertificate(dir.path(), "server");
  ASSERT_TRUE(server.Why.empty()) << server.Why;
  SmtpPeerOptions options = TlsPeerOptions("smtps", server);
  options.User = "mailer";
  options.Password = "Se cret!42";
  SmtpPeer peer(options);
  ASSERT_TRUE(peer.failure().empty()) << peer.failure();
  net::TlsOptions tls;
  tls.CaFile = server.Cert;
  std::vector<std::string> trace;
  TransferResult result = SendOverTls(peer, tls, &trace, "Se cret!42");
  ASSERT_TRUE(result.ok()) << result.Error;
  // With an empty trace the loop below would check nothing and still pass.
  ASSERT_FALSE(trace.empty());
  const std::string userB64 = "bWFpbGVy";            // "mailer"
  // Ten bytes encode to 14 characters and two padding signs; the padding is left out so that the
  // search does not depend on it.
  const std::string passwordB64 = "U2UgY3JldCE0Mg";  // "Se cret!42" (prefix of its base64)
  for (const std::string& line : trace) {
    EXPECT_EQ(line.find("Se cret"), std::string::npos) << line;
    EXPECT_EQ(line.find(passwordB64), std::string::npos) << line;
    EXPECT_EQ(line.find(userB64), std::string::npos) << line;
    EXPECT_EQ(line.find("body"), std::string::npos) << line;
  }
}

TEST(CurlSession, DownloadsAreKeptUpToTheirLimit) {
  TempFolder dir;
  WriteFile(dir.file("small.txt"), "hello over http\n");
  WriteFile(dir.file("big.txt"), std::string(100000, 'x'));
  const int port = FreeTcpPort();
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.path(),
                       std::to_string(port)};
  request.CaptureOutput = false;
  std::string why;
  ChildProcess server = ChildProcess::Start(request, why);
  ASSERT_TRUE(server.started()) << why;
  // Each call uses a fresh session, and the body is handed back even when the transfer failed.
  auto get = [&](const std::string& name, std::size_t limit, std::string& body) {
    CurlSession session;
    EXPECT_FALSE(session.Configure("http://127.0.0.1:" + std::to_string(port) + "/" + name, TransferOptions{}).failed());
    session.CollectDownload(limit);
    TransferResult result = session.Perform();
    body = session.download();
    return result;
  };
  std::string body;
  // The server needs a moment before it listens, so early tries fail and are repeated. Each try
  // overwrites the body, which leaves the successful one's 16 bytes for the check below.
  ASSERT_TRUE(WaitUntil([&] { return get("small.txt", 1000, body).ok(); }, std::chrono::seconds(20)));
  EXPECT_EQ(body, "hello over http\n");
  // 100000 bytes against a limit of 1000 must fail the transfer, not pass as a shortened download.
  // The server has already answered once, so a slow start cannot be the cause.
  EXPECT_FALSE(get("big.txt", 1000, body).ok());
}

}  // namespace
}  // namespace zorv::test
