/*
 * Resolves libcurl's functions from the same name list that declares the table, so a new function
 * needs only one entry.
 */
#include "platform/net/curl_library.h"

#include "common/process/run_time_library.h"

namespace zorv::net {

bool LoadCurl(const char* fileName, CurlLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, CurlLibrary& table) {
    ZORV_CURL_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const CurlLibrary* Curl() { return LoadOnce<CurlLibrary, LoadCurl>(kCurlFileName); }

}  // namespace zorv::net
