#include "platform/net/curl_library.h"

#include "common/run_time_library.h"

namespace zorv::net {

bool LoadCurl(const char* fileName, CurlLibrary& library) {
  RunTimeLibrary curl(fileName);
  if (!curl.Loaded()) return false;
#define ZORV_CURL_RESOLVE(name) curl.Resolve(library.name, #name);
  ZORV_CURL_FUNCTIONS(ZORV_CURL_RESOLVE)
#undef ZORV_CURL_RESOLVE
  return curl.Complete();
}

const CurlLibrary* Curl() {
  static CurlLibrary library;
  static const CurlLibrary* const loaded = LoadCurl(kCurlFileName, library) ? &library : nullptr;
  return loaded;
}

}  // namespace zorv::net
