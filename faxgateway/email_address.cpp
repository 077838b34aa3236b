#include "faxgateway/email_address.h"

namespace zorv::faxgateway {
namespace {

enum class State { Begin, Atom, QuotedText, QuotedCharacter, EndOfQuote, LocalPeriod, ExpectingSubdomain, Subdomain, Hyphen };

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Letters, digits, ! # $ % & ' * + - = ? ^ _ ` { | } ~ and every byte from 128 on.
bool IsAtomCharacter(unsigned char c) {
  if (c >= 128) return true;
  if (IsLetter(c) || IsDigit(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '=':
    case '?': case '^': case '_': case '`': case '{': case '|': case '}': case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsValidEmailAddress(std::string_view text) {
  State state = State::Begin;
  int domainDots = 0;
  for (unsigned char c : text) {
    switch (state) {
      case State::Begin:
      case State::LocalPeriod:
        if (IsAtomCharacter(c)) state = State::Atom;
        else if (c == '"') state = State::QuotedText;
        else return false;
        break;
      case State::Atom:
        if (c == '@') state = State::ExpectingSubdomain;
        else if (c == '.') state = State::LocalPeriod;
        else if (!IsAtomCharacter(c)) return false;
        break;
      case State::QuotedText:
        if (c == '\\') state = State::QuotedCharacter;
        else if (c == '"') state = State::EndOfQuote;
        else if (c == '\r') return false;
        break;
      case State::QuotedCharacter:
        state = State::QuotedText;
        break;
      case State::EndOfQuote:
        if (c == '@') state = State::ExpectingSubdomain;
        else if (c == '.') state = State::LocalPeriod;
        else return false;
        break;
      case State::ExpectingSubdomain:
        if (IsLetter(c)) state = State::Subdomain;
        else return false;
        break;
      case State::Subdomain:
        if (c == '.') {
          ++domainDots;
          state = State::ExpectingSubdomain;
        } else if (c == '-') {
          state = State::Hyphen;
        } else if (!IsLetter(c) && !IsDigit(c)) {
          return false;
        }
        break;
      case State::Hyphen:
        if (IsLetter(c) || IsDigit(c)) state = State::Subdomain;
        else if (c != '-') return false;
        break;
    }
  }
  return state == State::Subdomain && domainDots > 0;
}

}  // namespace zorv::faxgateway
