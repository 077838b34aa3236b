#include "platform/pdf/dump_memo.h"

#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>

#include <algorithm>
#include <deque>
#include <mutex>

namespace zorv::pdf {
namespace {

// A job meets a handful of documents; the oldest dumps go first.
constexpr std::size_t kKept = 32;
// Walking a page costs about what hashing 30 KB does: documents with more
// bytes a page are cheaper to dump again than to hash.
constexpr std::size_t kMostBytesPerPage = 32 * 1024;

struct Dump {
  std::size_t Size = 0;
  std::string Digest;  // SHA-256 of the bytes
  std::string Password;
  std::string Text;
};

struct Memo {
  std::mutex Lock;
  std::deque<Dump> Dumps;
};

Memo& TheMemo() {
  static Memo memo;
  return memo;
}

std::string Sha256(const std::string& bytes) {
  auto sha = QPDFCryptoProvider::getImpl();
  sha->SHA2_init(256);
  sha->SHA2_update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  sha->SHA2_finalize();
  return sha->SHA2_digest();
}

bool SizeKnown(const std::string& bytes, const std::string& password) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> hold(memo.Lock);
  return std::any_of(memo.Dumps.begin(), memo.Dumps.end(),
                     [&](const Dump& d) { return d.Size == bytes.size() && d.Password == password; });
}

}  // namespace

std::optional<std::string> RememberedDump(const std::string& bytes, const std::string& password) {
  if (!SizeKnown(bytes, password)) return std::nullopt;
  const std::string digest = Sha256(bytes);
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> hold(memo.Lock);
  for (const Dump& d : memo.Dumps)
    if (d.Size == bytes.size() && d.Password == password && d.Digest == digest) return d.Text;
  return std::nullopt;
}

void RememberDump(const std::string& bytes, const std::string& password, std::size_t pages, const std::string& dump) {
  if (bytes.size() > pages * kMostBytesPerPage) return;
  Dump d{bytes.size(), Sha256(bytes), password, dump};
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> hold(memo.Lock);
  for (const Dump& known : memo.Dumps)
    if (known.Size == d.Size && known.Password == d.Password && known.Digest == d.Digest) return;
  if (memo.Dumps.size() >= kKept) memo.Dumps.pop_front();
  memo.Dumps.push_back(std::move(d));
}

}  // namespace zorv::pdf
