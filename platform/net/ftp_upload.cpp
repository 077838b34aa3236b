#include "platform/net/ftp_upload.h"

#include "platform/net/curl_library.h"

namespace zorv::net {
namespace {

// A path part as it goes into the URL: every byte that is not plain is
// %-encoded, so a blank or a '#' stays part of the name.
std::string Escaped(const CurlSession& session, const std::string& part) {
  if (!session.valid()) return {};  // the transfer fails with the reason
  const CurlLibrary& curl = session.library();
  char* escaped = curl.curl_easy_escape(session.handle(), part.data(), static_cast<int>(part.size()));
  if (!escaped) return {};
  std::string out(escaped);
  curl.curl_free(escaped);
  return out;
}

// "ftp://host:port/%2F<base>/": the leading %2F makes the path absolute
// instead of relative to the login folder.
std::string FolderUrl(const CurlSession& session, const FtpUploadTarget& t, const std::vector<std::string>& subFolders) {
  const std::string host = t.Host.find(':') != std::string::npos ? "[" + t.Host + "]" : t.Host;
  std::string url = "ftp://" + host + ":" + std::to_string(t.Port) + "/%2F";
  std::string base = t.BaseFolder;
  std::size_t start = 0;
  while (start <= base.size()) {
    const std::size_t end = base.find('/', start);
    const std::string part = base.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) url += Escaped(session, part) + "/";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& part : subFolders) url += Escaped(session, part) + "/";
  return url;
}

bool IsConnectionFailure(int code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
      return true;
    default:
      return false;
  }
}

bool Prepare(CurlSession& session, const std::string& url, const FtpUploadTarget& t, const TraceSink& trace,
             FtpUploadResult& result) {
  TransferOptions options;
  options.Limits = t.Limits;
  options.Proxy.Url = "";  // FTP goes straight to its server
  options.User = t.User.empty() ? "anonymous" : t.User;
  options.Password = t.Password;
  if (Outcome configured = session.Configure(url, options); configured.failed()) {
    result = {FtpFailure::Connection, configured.Failure};
    return false;
  }
  if (trace) session.SetTrace(trace);
  if (!t.Passive) session.library().curl_easy_setopt(session.handle(), CURLOPT_FTPPORT, "-");
  session.library().curl_easy_setopt(session.handle(), CURLOPT_TRANSFERTEXT, 0L);
  return true;
}

}  // namespace

FtpUploadResult UploadToFtp(const FtpUploadTarget& t, std::string bytes, const TraceSink& trace) {
  FtpUploadResult result;
  // The base folder must be there already: it is entered, never made.
  {
    CurlSession session;
    if (!Prepare(session, FolderUrl(session, t, {}), t, trace, result)) return result;
    session.library().curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    const TransferResult entered = session.Perform();
    if (!entered.ok()) {
      result.Failure = IsConnectionFailure(entered.Code) ? FtpFailure::Connection : FtpFailure::BaseFolder;
      result.Error = entered.Error;
      return result;
    }
  }
  CurlSession session;
  const std::string url = FolderUrl(session, t, t.SubFolders) + Escaped(session, t.FileName);
  if (!Prepare(session, url, t, trace, result)) return result;
  session.library().curl_easy_setopt(session.handle(), CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
  session.SetUpload(std::move(bytes));
  const TransferResult stored = session.Perform();
  if (!stored.ok()) {
    result.Failure = IsConnectionFailure(stored.Code) ? FtpFailure::Connection : FtpFailure::Upload;
    result.Error = stored.Error;
  }
  return result;
}

}  // namespace zorv::net
