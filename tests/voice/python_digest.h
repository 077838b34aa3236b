// RFC 2617's digest response computed by Python's hashlib: the oracle the
// credentials lines are checked against.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/process/process_runner.h"

namespace zorv::voice::testing_oracle {

inline std::string PythonDigest(const std::string& method, const std::string& uri, const std::string& body,
                                const std::string& cnonce, const std::string& nonce, const std::string& qop,
                                const std::string& password, const std::string& realm, const std::string& user) {
  static const char* kScript =
      "import hashlib,sys\n"
      "m,uri,body,cn,n,qop,pw,realm,user=sys.argv[1:]\n"
      "h=lambda s: hashlib.md5(s.encode()).hexdigest()\n"
      "ha1=h(user+':'+realm+':'+pw)\n"
      "ha2=h(m+':'+uri+(':'+h(body) if qop=='auth-int' else ''))\n"
      "print(h(ha1+':'+n+':00000001:'+cn+':'+qop+':'+ha2) if qop else h(ha1+':'+n+':'+ha2),end='')\n";
  ProcessRequest request;
  request.Arguments = {"/usr/bin/python3", "-c", kScript, method, uri, body, cnonce, nonce, qop, password, realm, user};
  const ProcessResult result = RunProcess(request);
  EXPECT_EQ(result.ExitCode, 0) << result.Errors;
  return result.Output;
}

}  // namespace zorv::voice::testing_oracle
