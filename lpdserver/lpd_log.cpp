#include "lpdserver/lpd_log.h"

#include <ctime>

#include "common/text/utf8_text.h"

namespace zorv::lpd {

std::string EscapeLogText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return EscapeInvalidUtf8(out);
}

namespace {

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  return std::strftime(buf, sizeof buf, "%x %X", &local) ? buf : "";
}

}  // namespace

void LpdLog::Line(std::string_view text, bool alert) {
  std::string line = Now() + ": " + EscapeLogText(text);
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines_.size() > kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kDropLines);
  if (journal_) *journal_ << line << std::endl;
  lines_.push_back({std::move(line), alert});
  if (listener_) listener_(lines_.back());
}

void LpdLog::Listen(std::function<void(const LpdLogLine&)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

std::vector<LpdLogLine> LpdLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

}  // namespace zorv::lpd
