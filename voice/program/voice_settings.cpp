#include "voice/program/voice_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <variant>

#include "common/ini_values.h"
#include "common/text_helpers.h"
#include "common/text_scrambler.h"
#include "common/whole_file.h"

namespace zorv::voice {
namespace {

constexpr std::string_view kSection = "TForm1";
constexpr std::string_view kPasswordKey = "PasswordEdit_Text";

enum class Kind { Text, Lines, Secret, Flag, Number };

struct Key {
  std::string_view Name;
  Kind Type;
  std::variant<std::string VoiceSettings::*, bool VoiceSettings::*, int VoiceSettings::*> Field;
};

// Every stored property, in the order the file lists them.
const Key kKeys[] = {
    {"ServerEdit_Text", Kind::Text, &VoiceSettings::Server},
    {"UserEdit_Text", Kind::Text, &VoiceSettings::User},
    {kPasswordKey, Kind::Secret, &VoiceSettings::Password},
    {"StunEdit_Text", Kind::Text, &VoiceSettings::Stun},
    {"ProxyEdit_Text", Kind::Text, &VoiceSettings::Proxy},
    {"LocalPort_Value", Kind::Number, &VoiceSettings::LocalPort},
    {"MaxNoOfLines_Text", Kind::Text, &VoiceSettings::MaxNoOfLines},
    {"VoiceCountryCode_Text", Kind::Text, &VoiceSettings::VoiceCountryCode},
    {"VoiceAreaPrefix_Text", Kind::Text, &VoiceSettings::VoiceAreaPrefix},
    {"VoiceInternationalAccess_Text", Kind::Text, &VoiceSettings::VoiceInternationalAccess},
    {"VoiceCountryCodePrefix_Text", Kind::Text, &VoiceSettings::VoiceCountryCodePrefix},
    {"ConvertPlusVoice_Checked", Kind::Flag, &VoiceSettings::ConvertPlusVoice},
    {"waveInDevice_Text", Kind::Text, &VoiceSettings::WaveInDevice},
    {"waveOutDevice_Text", Kind::Text, &VoiceSettings::WaveOutDevice},
    {"waveRingDevice_Text", Kind::Text, &VoiceSettings::WaveRingDevice},
    {"SilenceThresHold_Position", Kind::Number, &VoiceSettings::SilenceThreshold},
    {"SilenceTimeout_Position", Kind::Number, &VoiceSettings::SilenceTimeout},
    {"MuteIn_Checked", Kind::Flag, &VoiceSettings::MuteIn},
    {"MuteOut_Checked", Kind::Flag, &VoiceSettings::MuteOut},
    {"cbVoices_Text", Kind::Text, &VoiceSettings::Voice},
    {"Volume_Position", Kind::Number, &VoiceSettings::Volume},
    {"Rate_Position", Kind::Number, &VoiceSettings::Rate},
    {"Pitch_Position", Kind::Number, &VoiceSettings::Pitch},
    {"FileFormat_Text", Kind::Text, &VoiceSettings::FileFormat},
    {"WaveFormatName_Text", Kind::Text, &VoiceSettings::WaveFormatName},
    {"SaveToFile_Text", Kind::Text, &VoiceSettings::SaveToFile},
    {"MessageText_Lines", Kind::Lines, &VoiceSettings::MessageText},
    {"SMShttp_Text", Kind::Text, &VoiceSettings::SmsHttp},
    {"SMSStatusOK_Text", Kind::Text, &VoiceSettings::SmsStatusOk},
    {"SMSTestMessageText_Lines", Kind::Lines, &VoiceSettings::SmsTestMessageText},
    {"ConvertPlusSMS_Checked", Kind::Flag, &VoiceSettings::ConvertPlusSms},
    {"SMSCountryCode_Text", Kind::Text, &VoiceSettings::SmsCountryCode},
    {"SMSAreaPrefix_Text", Kind::Text, &VoiceSettings::SmsAreaPrefix},
    {"SMSInternationalAccess_Text", Kind::Text, &VoiceSettings::SmsInternationalAccess},
    {"SMSCountryCodePrefix_Text", Kind::Text, &VoiceSettings::SmsCountryCodePrefix},
    {"ConnectionString_Text", Kind::Text, &VoiceSettings::ConnectionString},
};

std::optional<bool> ParseFlag(std::string_view text) {
  const std::string t = ToLower(Trim(text));
  if (t == "1" || t == "true" || t == "yes" || t == "t" || t == "y") return true;
  if (t == "0" || t == "false" || t == "no" || t == "f" || t == "n") return false;
  return std::nullopt;
}

std::optional<int> ParseNumber(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(value) || std::fabs(value) > 1e9) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

// Lines are kept with CR LF between them and stored with LF.
std::string StoredLines(std::string text) {
  ReplaceAllExact(text, "\r\n", "\n");
  return text;
}

std::string ReadLines(std::string text) {
  ReplaceAllExact(text, "\r\n", "\n");
  ReplaceAllExact(text, "\n", "\r\n");
  return text;
}

// The stored password: scrambled after the marker, or (by hand) in the clear.
std::string ReadSecret(const std::string& stored) {
  if (!StartsWith(stored, kScrambledMarker)) return stored;
  const std::string_view hex = std::string_view(stored).substr(kScrambledMarker.size());
  auto plain = hex.size() % 2 == 0 ? UnscrambleText(hex) : std::nullopt;
  return plain ? *plain : std::string();
}

}  // namespace

VoiceSettings ReadVoiceSettings(const std::string& path) {
  VoiceSettings s;
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return s;
  const std::map<std::string, std::string> values = ReadIniSection(*bytes, kSection);
  for (const Key& key : kKeys) {
    auto it = values.find(ToLower(key.Name));
    if (it == values.end()) continue;
    const std::string value = DecodeIniValue(it->second);
    switch (key.Type) {
      case Kind::Text:
        s.*std::get<std::string VoiceSettings::*>(key.Field) = value;
        break;
      case Kind::Lines:
        s.*std::get<std::string VoiceSettings::*>(key.Field) = ReadLines(value);
        break;
      case Kind::Secret:
        s.*std::get<std::string VoiceSettings::*>(key.Field) = ReadSecret(value);
        break;
      case Kind::Flag:
        if (auto flag = ParseFlag(value)) s.*std::get<bool VoiceSettings::*>(key.Field) = *flag;
        break;
      case Kind::Number:
        if (auto number = ParseNumber(value)) s.*std::get<int VoiceSettings::*>(key.Field) = *number;
        break;
    }
  }
  return s;
}

std::string VoiceSettingsText(const VoiceSettings& s) {
  std::string text = "[" + std::string(kSection) + "]\r\n";
  for (const Key& key : kKeys) {
    std::string value;
    switch (key.Type) {
      case Kind::Text:
        value = s.*std::get<std::string VoiceSettings::*>(key.Field);
        break;
      case Kind::Lines:
        value = StoredLines(s.*std::get<std::string VoiceSettings::*>(key.Field));
        break;
      case Kind::Secret: {
        const std::string& secret = s.*std::get<std::string VoiceSettings::*>(key.Field);
        if (!secret.empty()) value = std::string(kScrambledMarker) + ScrambleText(secret);
        break;
      }
      case Kind::Flag:
        value = s.*std::get<bool VoiceSettings::*>(key.Field) ? "True" : "False";
        break;
      case Kind::Number:
        value = std::to_string(s.*std::get<int VoiceSettings::*>(key.Field));
        break;
    }
    text += std::string(key.Name) + "=" + EncodeIniValue(value) + "\r\n";
  }
  return text;
}

bool VoiceSettingsNeedProtection(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & 077) != 0) return true;
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return false;
  const auto values = ReadIniSection(*bytes, kSection);
  auto it = values.find(ToLower(kPasswordKey));
  if (it == values.end()) return false;
  const std::string stored = DecodeIniValue(it->second);
  return !stored.empty() && !StartsWith(stored, kScrambledMarker);
}

bool WriteVoiceSettings(const std::string& path, const VoiceSettings& settings) {
  // The file is made owner-only before its content is replaced: the
  // replacement keeps the mode of the file it replaces.
  std::error_code ec;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool restricted = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return restricted && WriteWholeFile(path, VoiceSettingsText(settings));
}

}  // namespace zorv::voice
