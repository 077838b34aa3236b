#include "platform/pdf/dump_memo.h"

#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>

#include <deque>
#include <mutex>
#include <utility>

namespace zorv::pdf {
namespace {

// A job meets a handful of documents; the oldest dumps go first.
constexpr std::size_t kKept = 32;

struct Memo {
  std::mutex Lock;
  std::deque<std::pair<DumpKey, std::string>> Dumps;
};

Memo& TheMemo() {
  static Memo memo;
  return memo;
}

}  // namespace

bool operator==(const DumpKey& a, const DumpKey& b) {
  return a.Size == b.Size && a.Digest == b.Digest && a.Password == b.Password;
}

DumpKey DumpKeyOf(const std::string& bytes, const std::string& password) {
  auto sha = QPDFCryptoProvider::getImpl();
  sha->SHA2_init(256);
  sha->SHA2_update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  sha->SHA2_finalize();
  return DumpKey{bytes.size(), sha->SHA2_digest(), password};
}

std::optional<std::string> RememberedDump(const DumpKey& key) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> hold(memo.Lock);
  for (const auto& [k, dump] : memo.Dumps)
    if (k == key) return dump;
  return std::nullopt;
}

void RememberDump(const DumpKey& key, const std::string& dump) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> hold(memo.Lock);
  for (const auto& entry : memo.Dumps)
    if (entry.first == key) return;
  if (memo.Dumps.size() >= kKept) memo.Dumps.pop_front();
  memo.Dumps.emplace_back(key, dump);
}

}  // namespace zorv::pdf
