#include "voice/program/voice_numbers.h"

#include "common/text/text_helpers.h"

namespace zorv::voice {
namespace {

// The remainder kept behind a replaced prefix.
constexpr std::size_t kRemainderLimit = 255;

void ReplacePrefix(std::string& number, const std::string& prefix, const std::string& replacement) {
  if (!StartsWith(number, prefix)) return;
  number = replacement + number.substr(prefix.size(), kRemainderLimit);
}

}  // namespace

std::string ToInternationalNumber(std::string_view numberIn, const NumberRules& rules) {
  std::string number;
  for (char c : numberIn)
    if (c == '+' || (c >= '0' && c <= '9')) number += c;
  if (!rules.Convert) return number;
  const std::string country = Trim(rules.CountryCode);
  ReplacePrefix(number, Trim(rules.InternationalAccess), "+");
  ReplacePrefix(number, Trim(rules.AreaPrefix), "+" + country);
  if (!StartsWith(number, "+")) number = "+" + country + number;
  ReplaceAllIgnoreCase(number, "+", Trim(rules.CountryCodePrefix));
  return number;
}

NumberRules VoiceNumberRules(const VoiceSettings& s) {
  return {s.ConvertPlusVoice, s.VoiceInternationalAccess, s.VoiceAreaPrefix, s.VoiceCountryCode,
          s.VoiceCountryCodePrefix};
}

NumberRules SmsNumberRules(const VoiceSettings& s) {
  return {s.ConvertPlusSms, s.SmsInternationalAccess, s.SmsAreaPrefix, s.SmsCountryCode, s.SmsCountryCodePrefix};
}

}  // namespace zorv::voice
