#include "platform/pdf/info_update.h"

#include <fcntl.h>
#include <qpdf/QPDF.hh>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "common/files/file_lock.h"
#include "platform/pdf/host.h"
#include "platform/pdf/incremental_update.h"
#include "platform/pdf/pdf_document.h"

namespace zorv::pdf {
namespace {

constexpr long long kMostObjects = 1LL << 30;

// The update behind `bytes`, or empty when the document does not suit one.
std::string InfoUpdate(const InputPdf& source, const std::string& bytes,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
  if (bytes.compare(0, 5, "%PDF-") != 0) return {};
  const std::size_t from = bytes.size() > kTailWindow ? bytes.size() - kTailWindow : 0;
  const auto previous = FinalStartXref(std::string_view(bytes).substr(from));
  if (!previous || *previous < 0 || static_cast<std::size_t>(*previous) >= bytes.size() ||
      bytes.compare(static_cast<std::size_t>(*previous), 4, "xref") != 0)
    return {};

  std::unique_ptr<QPDF> pdf = OpenPdfBytes(source, bytes);
  if (pdf->isEncrypted()) return {};
  QPDFObjectHandle trailer = pdf->getTrailer();
  if (trailer.hasKey("/XRefStm")) return {};
  QPDFObjectHandle size = trailer.getKey("/Size"), root = trailer.getKey("/Root");
  if (!size.isInteger() || size.getIntValue() < 1 || size.getIntValue() > kMostObjects) return {};
  if (!root.isIndirect() || !root.isDictionary()) return {};
  const int number = static_cast<int>(size.getIntValue());
  // A /Size below an object's number would give the new Info that object's number.
  for (const auto& [id, entry] : pdf->getXRefTable())
    if (id.getObj() >= number) return {};

  // The document's entries, then the given ones over them.
  std::map<std::string, std::string> values;
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (info.isDictionary()) {
    References own;
    own.Keep = true;
    for (const std::string& key : info.getKeys()) WriteValue(values[key], info.getKey(key), own);
  }
  for (const auto& [key, value] : entries)
    if (!key.empty()) values["/" + key] = QPDFObjectHandle::newUnicodeString(value).unparse();
  // A document read only by repair has offsets an update cannot build on.
  if (pdf->anyWarnings()) return {};

  std::string tail = "\n";
  const long long infoAt = static_cast<long long>(bytes.size() + tail.size());
  tail += std::to_string(number) + " 0 obj\n<<";
  for (const auto& [key, value] : values) tail += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ' + value;
  tail += " >>\nendobj\n";
  const long long xrefAt = static_cast<long long>(bytes.size() + tail.size());
  tail += XrefSection({{number, 0, infoAt}});
  tail += "trailer\n<< /Size " + std::to_string(number + 1) + " /Root " + Unparsed(root) + " /Info " +
          std::to_string(number) + " 0 R" + (trailer.hasKey("/ID") ? " /ID " + Unparsed(trailer.getKey("/ID")) : "") +
          " /Prev " + std::to_string(*previous) + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return tail;
}

bool WriteWhole(const std::string& output, const std::string& bytes, const std::string& tail) {
  const std::string temporary = Host().TemporaryBeside(output);
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  bool written = fd.valid() && Host().WriteAll(fd.get(), bytes) && Host().WriteAll(fd.get(), tail);
  if (fd.valid()) written = ::close(fd.release()) == 0 && written;
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, output, ec);
  if (!written || ec) std::filesystem::remove(temporary, ec);
  return written && !ec;
}

}  // namespace

bool WriteWithInfoUpdate(const InputPdf& source, const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::string& output) {
  std::string bytes, tail;
  try {
    bytes = ReadPdfFile(source.Path);
    tail = InfoUpdate(source, bytes, entries);
  } catch (const std::exception&) {
    return false;
  }
  return !tail.empty() && WriteWhole(output, bytes, tail);
}

}  // namespace zorv::pdf
