#include "jobengine/analysis/record_encoding.h"

#include <iconv.h>

#include <optional>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"

namespace zorv {
namespace {

class Converter {
 public:
  explicit Converter(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Single-byte input: every byte stands for one character, so the output
  // is at most four times as long.
  bool Convert(const std::string& in, std::string& out) {
    out.assign(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    out.resize(out.size() - dstLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool ConvertRecordTextToUtf8(std::string& bytes, const std::string& encoding) {
  if (IsValidUtf8(bytes)) return false;
  std::string text;
  Converter converter(ToUpper(encoding));
  if (!StartsWith(ToLower(encoding), "iso-8859") || !converter.ok() || !converter.Convert(bytes, text))
    text = Cp1252ToUtf8(bytes);
  bytes = std::move(text);
  return true;
}

void ConvertRecordsToUtf8(const std::string& path, const std::string& encoding) {
  std::optional<std::string> text = ReadWholeFile(path);
  if (text && ConvertRecordTextToUtf8(*text, encoding)) WriteWholeFile(path, *text);
}

}  // namespace zorv
