// libcurl, loaded when a job first mails, uploads or calls a web service.
// Linked, it and its TLS, name and compression libraries cost every job's
// start, though most jobs send nothing. Used by the network clients on
// CurlSession only.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "common/process/run_time_library.h"

namespace zorv::net {

#define ZORV_CURL_FUNCTIONS(F)                                                                                    \
  F(curl_global_init) F(curl_easy_init) F(curl_easy_cleanup) F(curl_easy_setopt) F(curl_easy_perform)            \
  F(curl_easy_getinfo) F(curl_easy_strerror) F(curl_easy_escape) F(curl_free) F(curl_slist_append)               \
  F(curl_slist_free_all) F(curl_easy_send) F(curl_easy_recv)

struct CurlLibrary {
  ZORV_CURL_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kCurlFileName = "libcurl.so.4";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadCurl(const char* fileName, CurlLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const CurlLibrary* Curl();

// A header or recipient list, freed by the library that made it.
struct CurlListFree {
  const CurlLibrary* Curl = nullptr;
  void operator()(curl_slist* list) const { Curl->curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

}  // namespace zorv::net
