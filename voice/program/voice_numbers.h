// Telephone numbers in the form the voice program dials them, and the form
// its SMS gateway expects: the same rule on two sets of settings.
#pragma once

#include <string>
#include <string_view>

#include "voice/program/voice_settings.h"

namespace zorv::voice {

struct NumberRules {
  bool Convert = true;                   // ConvertPlusVoice / ConvertPlusSMS
  std::string InternationalAccess = "00";
  std::string AreaPrefix = "0";
  std::string CountryCode;
  std::string CountryCodePrefix = "+";   // what every "+" becomes
};

// Keeps "+" and the digits; unless conversion is off, a leading access
// number becomes "+", then a leading area prefix "+<country code>", a
// number still without "+" gets "+<country code>" in front, and every "+"
// becomes the country code prefix. The rule's values are trimmed; a blank
// access number or area prefix is a prefix of every number.
std::string ToInternationalNumber(std::string_view number, const NumberRules& rules);

NumberRules VoiceNumberRules(const VoiceSettings& settings);
NumberRules SmsNumberRules(const VoiceSettings& settings);

}  // namespace zorv::voice
