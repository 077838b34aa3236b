#include "core/tables/recipient_addresses.h"

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes 33 to 255 less the specials of an address and DEL.
bool IsAtomChar(unsigned char c) {
  if (c < 33 || c == 127) return false;
  return std::string_view("\"().:;<>@[\\]").find(static_cast<char>(c)) == std::string_view::npos;
}

}  // namespace

std::string KeepDigitsAnd(std::string_view text, std::string_view allowed) {
  std::string out;
  for (char c : text)
    if ((c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos) out += c;
  return out;
}

bool IsFaxNumber(std::string_view textIn) {
  const std::string text = Trim(textIn);
  if (EqualsIgnoreCase(text, "[FAX]")) return true;
  if (text.size() < 3) return false;
  return KeepDigitsAnd(text, " ()+,-/;") == text;
}

std::string KeepPhoneCharacters(std::string_view text) { return KeepDigitsAnd(text, " ()+,-;"); }

std::string CutFirstListItem(std::string& list) { return SplitFirst(list, ";"); }

bool IsEmailAddress(std::string_view item) {
  int state = 0, labels = 1;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    switch (state) {
      case 0:
      case 5:
        if (IsAtomChar(c)) state = 1;
        else if (c == '"') state = 2;
        else return false;
        break;
      case 1:
        if (c == '@') state = 6;
        else if (c == '.') state = 5;
        else if (IsAtomChar(c)) state = 1;
        else return false;
        break;
      case 2:
        if (c == '\\') state = 3;
        else if (c == '"') state = 4;
        else if (c == '\r') return false;
        break;
      case 3:
        state = 2;
        break;
      case 4:
        if (c == '@') state = 6;
        else if (c == '.') state = 5;
        else return false;
        break;
      case 6:
        // A later label may begin with a digit only when two more characters follow.
        if (IsLetter(c) || (IsDigit(c) && (labels == 1 || i + 2 < item.size()))) state = 7;
        else return false;
        break;
      case 7:
        if (c == '.') {
          state = 6;
          ++labels;
        } else if (c == '-') {
          state = 8;
        } else if (!IsLetter(c) && !IsDigit(c)) {
          return false;
        }
        break;
      case 8:
        if (IsLetter(c) || IsDigit(c)) state = 7;
        else if (c != '-') return false;
        break;
    }
  }
  return state == 7 && labels >= 2;
}

bool IsRecipientList(std::string_view textIn) {
  std::string text(textIn);
  const std::string lower = ToLower(text);
  if (text.size() > 6 && (lower.ends_with("@sms") || lower.ends_with("@voice"))) return true;
  if (ToUpper(text) == "[EMAIL]") return true;
  if (StartsWithIgnoreCase(text, "[FAX:")) {
    ReplaceAllExact(text, "]", "");
    if (IsFaxNumber(FirstChars(std::string_view(text).substr(5), 255))) return true;
  }
  ReplaceAllExact(text, " ", ";");
  ReplaceAllExact(text, ";;", ";");
  if (text.size() > 5 && text.back() == ';') text.pop_back();
  bool any = false;
  while (!text.empty()) {
    const std::string item = Trim(CutFirstListItem(text));
    if (item.size() >= 5 && IsEmailAddress(item)) any = true;
  }
  return any;
}

}  // namespace zorv
