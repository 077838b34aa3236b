// One libcurl transfer with the options every network client of the system
// needs: time limits, TLS with the server's certificate checked, an optional
// client certificate, and the proxy choice. The protocol code (SMTP, HTTP,
// FTP) sets its own options on the handle and calls Perform.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "common/outcome.h"

typedef void CURL;

namespace zorv::net {

// Every connection is bounded: a peer that accepts and then stays silent
// never holds a job for longer than the overall limit.
struct TimeLimits {
  std::chrono::milliseconds Connect{std::chrono::seconds(30)};
  std::chrono::milliseconds Overall{std::chrono::minutes(5)};
};

struct TlsOptions {
  // Checks the server's certificate and host name. Only an explicit setting
  // of the installation turns this off.
  bool VerifyPeer = true;
  // PEM file of the authorities to trust; empty: the system's store
  // (ca-certificates).
  std::string CaFile;
  // PEM file of a server certificate trusted as it stands (a self-signed
  // or privately issued server certificate), beside CaFile.
  std::string TrustedServerCertFile;
  // PEM files of the client certificate and its key (may be one file).
  std::string ClientCertFile;
  std::string ClientKeyFile;
  // Highest protocol version TLS 1.2 (servers that fail on TLS 1.3).
  bool MaxTls12 = false;
  // Lowest protocol version TLS 1.2, whatever the system's OpenSSL allows.
  bool MinTls12 = false;
};

// Proxy choice: nullopt leaves libcurl's default (the *_proxy variables of
// the environment); an empty text means no proxy; else the proxy's URL.
struct ProxyOptions {
  std::optional<std::string> Url;
  std::string NoProxy;  // host patterns that bypass the proxy
  // Basic authentication at the proxy when User is not empty.
  std::string User;
  std::string Password;
};

struct TransferOptions {
  TimeLimits Limits;
  TlsOptions Tls;
  ProxyOptions Proxy;
  std::string User;
  std::string Password;
};

// What a transfer ended with: Code 0 is success; Error the text to show
// and log (it never holds a password).
struct TransferResult {
  int Code = 0;
  std::string Error;
  long ResponseCode = 0;  // last server reply code (SMTP, HTTP, FTP)
  bool ok() const { return Code == 0; }
};

// Informational lines of a transfer (connection, TLS, server replies). What
// the client sends is never passed on: it carries the AUTH exchange.
using TraceSink = std::function<void(const std::string& line)>;

// How far an upload has come: the bytes handed to libcurl so far and the
// whole size.
using UploadProgress = std::function<void(std::size_t position, std::size_t total)>;

struct CurlLibrary;

// An easy handle, cleaned up with the object.
class CurlSession {
 public:
  CurlSession();
  // On a given libcurl (nullptr: none could be loaded; every step then
  // fails with that reason).
  explicit CurlSession(const CurlLibrary* library);
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  bool valid() const { return handle_ != nullptr; }
  CURL* handle() const { return handle_; }
  // The functions for the handle; only while valid().
  const CurlLibrary& library() const { return *curl_; }

  // URL, time limits, TLS, proxy and credentials. Failed when a named
  // certificate file cannot be read.
  Outcome Configure(const std::string& url, const TransferOptions& options);
  void SetTrace(TraceSink sink);
  // The bytes to send (SMTP message, FTP file); Perform starts them anew.
  void SetUpload(std::string bytes);
  // Hears the position after each piece of the upload handed to libcurl.
  void SetUploadProgress(UploadProgress progress);
  const std::string& upload() const { return upload_; }
  // Keeps what the server sends (up to `limit` bytes; more ends the
  // transfer with an error).
  void CollectDownload(std::size_t limit);
  const std::string& download() const { return download_; }
  // Runs the transfer.
  TransferResult Perform();

 private:
  friend struct CurlCallbacks;

  const CurlLibrary* curl_ = nullptr;
  CURL* handle_ = nullptr;
  char errorBuffer_[256] = {};
  std::string caBlob_;
  TraceSink trace_;
  std::string upload_;
  std::size_t uploadPos_ = 0;
  UploadProgress uploadProgress_;
  std::string download_;
  std::size_t downloadLimit_ = 0;
};

}  // namespace zorv::net
