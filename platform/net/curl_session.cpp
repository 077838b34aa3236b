/*
 * Wraps one libcurl handle for a transfer. Callers configure it, then set an upload or ask for the
 * download, and then perform. libcurl calls back into the session while Perform runs, with the
 * session's address as the client pointer, so the object must stay where it is once a callback is
 * set. When the library or the handle is missing, the setters only store their values, and
 * Configure and Perform report the failure.
 */
#include "platform/net/curl_session.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "common/files/whole_file.h"
#include "platform/net/curl_library.h"

namespace zorv::net {

namespace {

constexpr const char* kNoCurl = "The network library libcurl cannot be loaded";

// libcurl's process-wide start, done once before the first handle.
void InitializeCurl(const CurlLibrary& curl) {
  static std::once_flag once;
  // The start must finish before any handle is made; sessions created at the same time in other
  // threads wait here.
  std::call_once(once, [&curl] { curl.curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// libcurl takes plain function pointers, so these are static and get their session back from
// `clientp`.
struct CurlCallbacks {
  static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* clientp) {
    auto* self = static_cast<CurlSession*>(clientp);
    // Only libcurl's own texts and the server's replies: the client's lines
    // hold the AUTH exchange and the message.
    if (!self->trace_ || (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN)) return 0;
    // The data has no closing zero, so its size sets the end. Line ends are cut off below, and a
    // line that is then empty is not reported.
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) self->trace_(line);
    return 0;
  }
  static size_t Read(char* buffer, size_t size, size_t count, void* clientp) {
    auto* self = static_cast<CurlSession*>(clientp);
    size_t room = size * count;
    // Ten bytes into a buffer of four go out as 4, 4, 2 and then 0, and the 0 tells libcurl that
    // the upload is complete. Progress is reported at 4, 8 and 10, not for the closing call.
    size_t left = self->upload_.size() - self->uploadPos_;
    size_t n = left < room ? left : room;
    std::memcpy(buffer, self->upload_.data() + self->uploadPos_, n);
    self->uploadPos_ += n;
    if (n > 0 && self->uploadProgress_) self->uploadProgress_(self->uploadPos_, self->upload_.size());
    return n;
  }
  static size_t Write(char* data, size_t size, size_t count, void* clientp) {
    auto* self = static_cast<CurlSession*>(clientp);
    size_t n = size * count;
    // Any count other than the one offered makes libcurl stop with a write error. A reply of
    // exactly the limit still fits; with a limit of 10 and 8 bytes held, 2 more are taken and 3
    // are not.
    if (self->download_.size() + n > self->downloadLimit_) return 0;  // ends the transfer
    self->download_.append(data, n);
    return n;
  }
};

CurlSession::CurlSession() : CurlSession(Curl()) {}

CurlSession::CurlSession(const CurlLibrary* library) : curl_(library) {
  // The handle can be missing for two reasons, and curl_ tells them apart later: null means no
  // library, otherwise libcurl gave no handle.
  if (!curl_) return;
  InitializeCurl(*curl_);
  handle_ = curl_->curl_easy_init();
}

CurlSession::~CurlSession() {
  if (handle_) curl_->curl_easy_cleanup(handle_);
}

namespace {

long Milliseconds(std::chrono::milliseconds value) {
  // Zero and negative times become 0, which to libcurl means no overall limit and, for connecting,
  // its built-in default.
  return value.count() > 0 ? static_cast<long>(value.count()) : 0L;
}

Outcome AppendPem(const std::string& path, std::string& blob) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  // An empty file is an error too, rather than a certificate setting that silently has no effect.
  if (!bytes || bytes->empty()) return Outcome::Failed("Cannot read certificate file " + path);
  blob += *bytes;
  // Without the line break, the END line of one file and the BEGIN line of the next would run
  // together.
  if (blob.back() != '\n') blob += '\n';
  return {};
}

}  // namespace

Outcome CurlSession::Configure(const std::string& url, const TransferOptions& options) {
  if (!handle_) return Outcome::Failed(curl_ ? "Cannot start a network transfer" : kNoCurl);
  const CurlLibrary& curl = *curl_;
  // libcurl copies string options, so the strings need not outlive this call. The error buffer is
  // different: libcurl writes into it during the transfer, so it is a member.
  curl.curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
  curl.curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
  // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
  curl.curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl.curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(options.Limits.Connect));
  curl.curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, Milliseconds(options.Limits.Overall));
  // Only the protocols this system speaks, also across redirects.
  curl.curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "smtp,smtps,http,https,ftp,ftps,imap,imaps");
  // Narrower than the list above: a redirect cannot lead from a web address to FTP or mail.
  curl.curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

  const TlsOptions& tls = options.Tls;
  curl.curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, tls.VerifyPeer ? 1L : 0L);
  // 2 asks that the certificate also names the host; both checks go on and off together.
  curl.curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, tls.VerifyPeer ? 2L : 0L);
  // Emptied first, so configuring again does not add the same certificates twice.
  caBlob_.clear();
  for (const std::string* pem : {&tls.CaFile, &tls.TrustedServerCertFile}) {
    if (pem->empty()) continue;
    if (Outcome read = AppendPem(*pem, caBlob_); read.failed()) return read;
  }
  // With neither file given, libcurl keeps its default certificate store.
  if (!caBlob_.empty()) {
    curl_blob blob{caBlob_.data(), caBlob_.size(), CURL_BLOB_COPY};
    curl.curl_easy_setopt(handle_, CURLOPT_CAINFO_BLOB, &blob);
  }
  if (!tls.ClientCertFile.empty()) {
    curl.curl_easy_setopt(handle_, CURLOPT_SSLCERT, tls.ClientCertFile.c_str());
    // Without a key file of its own, the key is expected in the certificate file.
    curl.curl_easy_setopt(handle_, CURLOPT_SSLKEY,
                     (tls.ClientKeyFile.empty() ? tls.ClientCertFile : tls.ClientKeyFile).c_str());
  }
  // The first constant sets the lowest version, the second the highest. MinTls12 alone allows 1.2
  // and later; MaxTls12, with or without the other, allows exactly 1.2.
  if (tls.MaxTls12 || tls.MinTls12) {
    curl.curl_easy_setopt(handle_, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         (tls.MaxTls12 ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2) : 0L));
  }

  // Unset leaves libcurl to the proxy variables of the environment, while an empty URL turns
  // proxies off.
  if (options.Proxy.Url) {
    curl.curl_easy_setopt(handle_, CURLOPT_PROXY, options.Proxy.Url->c_str());
    if (!options.Proxy.NoProxy.empty()) curl.curl_easy_setopt(handle_, CURLOPT_NOPROXY, options.Proxy.NoProxy.c_str());
    if (!options.Proxy.User.empty()) {
      curl.curl_easy_setopt(handle_, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
      curl.curl_easy_setopt(handle_, CURLOPT_PROXYUSERNAME, options.Proxy.User.c_str());
      curl.curl_easy_setopt(handle_, CURLOPT_PROXYPASSWORD, options.Proxy.Password.c_str());
    }
  }

  if (!options.User.empty()) {
    curl.curl_easy_setopt(handle_, CURLOPT_USERNAME, options.User.c_str());
    curl.curl_easy_setopt(handle_, CURLOPT_PASSWORD, options.Password.c_str());
  }
  return {};
}

void CurlSession::SetTrace(TraceSink sink) {
  trace_ = std::move(sink);
  if (!handle_) return;
  const CurlLibrary& curl = *curl_;
  curl.curl_easy_setopt(handle_, CURLOPT_DEBUGFUNCTION, &CurlCallbacks::Debug);
  curl.curl_easy_setopt(handle_, CURLOPT_DEBUGDATA, this);
  // The debug callback is called only in verbose mode, so an empty sink switches both off.
  curl.curl_easy_setopt(handle_, CURLOPT_VERBOSE, trace_ ? 1L : 0L);
}

void CurlSession::SetUploadProgress(UploadProgress progress) { uploadProgress_ = std::move(progress); }

void CurlSession::SetUpload(std::string bytes) {
  // The session keeps the bytes itself, since Read fetches them only while Perform runs.
  upload_ = std::move(bytes);
  uploadPos_ = 0;
  if (!handle_) return;
  const CurlLibrary& curl = *curl_;
  curl.curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &CurlCallbacks::Read);
  curl.curl_easy_setopt(handle_, CURLOPT_READDATA, this);
  curl.curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
  // Tells libcurl the length beforehand, so it can announce it to the server.
  curl.curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
}

void CurlSession::CollectDownload(std::size_t limit) {
  download_.clear();
  downloadLimit_ = limit;
  if (!handle_) return;
  const CurlLibrary& curl = *curl_;
  // Without a write function libcurl would print the reply to standard output.
  curl.curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Write);
  curl.curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
}

TransferResult CurlSession::Perform() {
  TransferResult result;
  if (!handle_) {
    result.Code = CURLE_FAILED_INIT;
    result.Error = curl_ ? "Cannot start a network transfer" : kNoCurl;
    return result;
  }
  const CurlLibrary& curl = *curl_;
  errorBuffer_[0] = '\0';
  // Rewinds the upload and drops the last reply, so performing again sends everything once more
  // and does not append to old data.
  uploadPos_ = 0;
  download_.clear();
  CURLcode code = curl.curl_easy_perform(handle_);
  // Read after a failure as well; it stays 0 when no response came. An HTTP error status is not a
  // failure to libcurl here: a 404 gives CURLE_OK with ResponseCode 404, so callers check both, as
  // Send does.
  curl.curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &result.ResponseCode);
  result.Code = code;
  if (code != CURLE_OK) {
    // The buffer holds the detailed message, but libcurl does not fill it for every error; the
    // general text for the code then stands in.
    result.Error = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl.curl_easy_strerror(code));
  }
  return result;
}

}  // namespace zorv::net
