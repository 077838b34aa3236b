#include "jobengine/analysis/record_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <optional>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"

namespace zorv {
namespace {

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Single-byte text either way: every byte stands for one character, so
  // the output is at most four times as long. It is made in a buffer kept
  // for the next piece and copied out, so that no piece holds room for four
  // times its text.
  bool Convert(const std::string& in, std::string& out) {
    buffer_.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer_.data();
    std::size_t dstLeft = buffer_.size();
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    out.assign(buffer_.data(), buffer_.size() - dstLeft);
    return true;
  }

 private:
  iconv_t cd_;
  std::string buffer_;
};

}  // namespace

bool ConvertRecordTextToUtf8(std::vector<std::string>& pieces, const std::string& encoding) {
  // Pieces hold whole lines, so no character is cut between two of them and
  // the text is UTF-8 when each of them is.
  if (std::all_of(pieces.begin(), pieces.end(), [](const std::string& piece) { return IsValidUtf8(piece); }))
    return false;
  const std::string name = ToUpper(encoding);
  Converter converter("UTF-8", name);
  std::size_t done = 0;
  if (StartsWith(ToLower(encoding), "iso-8859") && converter.ok())
    while (done < pieces.size() && converter.Convert(pieces[done], pieces[done])) ++done;
  if (done == pieces.size()) return true;
  // A byte the encoding does not have: the whole text is read as
  // Windows-1252. The pieces made UTF-8 before it go back first; every one
  // of their characters came from one byte of the encoding.
  Converter back(name, "UTF-8");
  for (std::size_t i = 0; i < done; ++i) back.Convert(pieces[i], pieces[i]);
  for (std::string& piece : pieces) piece = Cp1252ToUtf8(piece);
  return true;
}

bool ConvertRecordTextToUtf8(std::string& bytes, const std::string& encoding) {
  std::vector<std::string> pieces(1);
  pieces.front() = std::move(bytes);
  const bool converted = ConvertRecordTextToUtf8(pieces, encoding);
  bytes = std::move(pieces.front());
  return converted;
}

void ConvertRecordsToUtf8(const std::string& path, const std::string& encoding) {
  std::optional<std::string> text = ReadWholeFile(path);
  if (text && ConvertRecordTextToUtf8(*text, encoding)) WriteWholeFile(path, *text);
}

}  // namespace zorv
