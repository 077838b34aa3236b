// What the signing tests read back from signed files with the real tools:
// poppler's pdfsig, qpdf, openssl and xmlsec1.
#pragma once

#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

struct ToolOutput {
  int Exit = -1;
  std::string Text;  // standard output and error
};

inline ToolOutput RunTool(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  request.Timeout = std::chrono::seconds(60);
  const ProcessResult result = RunProcess(request);
  return {result.ExitCode, result.Output + result.Errors};
}

// The DER bytes of the last signature in a PDF (its /Contents, without the
// zero padding of the room kept for it).
inline std::string LastSignatureDer(const std::string& pdf) {
  const std::size_t contents = pdf.rfind("/Contents");
  if (contents == std::string::npos) return {};
  const std::size_t open = pdf.find('<', contents);
  const std::size_t close = pdf.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::string der;
  for (std::size_t i = open + 1; i + 1 < close; i += 2)
    der.push_back(static_cast<char>(std::stoi(pdf.substr(i, 2), nullptr, 16)));
  // A DER SEQUENCE with a long length form gives its own size.
  if (der.size() > 4 && static_cast<unsigned char>(der[0]) == 0x30 && (static_cast<unsigned char>(der[1]) & 0x80)) {
    const int bytes = static_cast<unsigned char>(der[1]) & 0x7f;
    std::size_t length = 0;
    for (int i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
    der.resize(2 + static_cast<std::size_t>(bytes) + length);
  }
  return der;
}

// `openssl cms -cmsout -print` of the PDF's last signature.
inline std::string PrintedSignature(const std::string& pdfPath, const std::string& scratchFolder) {
  const std::string der = scratchFolder + "/signature.der";
  WriteFile(der, LastSignatureDer(ReadFile(pdfPath)));
  return RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", der}).Text;
}

}  // namespace zorv::test
