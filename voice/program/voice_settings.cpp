#include "voice/program/voice_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/settings_file.h"
#include "common/files/whole_file.h"

namespace zorv::voice {
namespace {

constexpr std::string_view kSection = kVoiceSettingsSection;
constexpr std::string_view kPasswordKey = "PasswordEdit_Text";

using Key = SettingsFileKey<VoiceSettings>;
using Kind = SettingKind;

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

}  // namespace

std::span<const SettingsFileKey<VoiceSettings>> VoiceSettingsKeys() { return kKeys; }

std::string VoiceSettingsLines(const VoiceSettings& s) { return SettingsKeysText<VoiceSettings>(kKeys, s); }

VoiceSettings ReadVoiceSettings(const std::string& path) {
  VoiceSettings s;
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return s;
  ApplySettingsKeys<VoiceSettings>(ReadSettingsSection(*bytes, kSection), kKeys, s);
  return s;
}

std::string VoiceSettingsText(const VoiceSettings& s) {
  return SettingsSectionHeader(kSection) + SettingsKeysText<VoiceSettings>(kKeys, s);
}

bool VoiceSettingsNeedProtection(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & 077) != 0) return true;
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return false;
  return HoldsClearSecret(ReadSettingsSection(*bytes, kSection), kPasswordKey);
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
