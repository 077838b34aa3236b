#include "common/text/text_scrambler.h"

#include <cmath>
#include <cstdio>

namespace zorv {
namespace {

// The keystream's fixed values. Every program that reads or writes scrambled
// text uses these; changing them makes stored secrets unreadable.
constexpr double kStart = 0.3719;
constexpr double kStep = 0.6180339887;
constexpr double kMultiplier = 16.0;
constexpr int kScale = 1;

struct Keystream {
  double x = kStart;
  int next() {
    x += kStep;
    double frac = x - std::floor(x);
    return static_cast<int>(std::floor(frac * kMultiplier)) * kScale;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int HexPairToByte(char high, char low) {
  int h = HexDigit(high), l = HexDigit(low);
  return (h < 0 || l < 0) ? -1 : h * 16 + l;
}

std::string ScrambleText(std::string_view text) {
  Keystream ks;
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // Kept within one byte so that every stored text reads back, also bytes
    // near 0xFF (UTF-8 continuation bytes).
    unsigned v = (static_cast<unsigned char>(c) + ks.next()) & 0xFF;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", v);
    out += hex;
  }
  return out;
}

std::optional<std::string> UnscrambleText(std::string_view scrambled) {
  Keystream ks;
  std::string out;
  for (std::size_t i = 0; i + 1 < scrambled.size(); i += 2) {
    int v = HexPairToByte(scrambled[i], scrambled[i + 1]);
    if (v < 0) return std::nullopt;
    out += static_cast<char>((v - ks.next()) & 0xFF);
  }
  return out;
}

}  // namespace zorv
