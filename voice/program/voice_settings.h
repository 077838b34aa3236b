// The voice program's settings, zorvdata/ZORVVoice.ini of the program
// folder: section [TForm1], one "<Control>_<Property>" key per stored
// control property, values in the settings stores' INI form. The SIP
// password is kept scrambled (a clear one, written by hand, is still read)
// and the file is readable by its owner only.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/files/settings_file.h"

namespace zorv::voice {

struct VoiceSettings {
  std::string Server;                // ServerEdit.Text: SIP registrar
  std::string User;                  // UserEdit.Text
  std::string Password;              // PasswordEdit.Text, never logged
  std::string Stun;                  // StunEdit.Text
  std::string Proxy;                 // ProxyEdit.Text
  int LocalPort = 5075;              // LocalPort.Value
  std::string MaxNoOfLines = "3";    // MaxNoOfLines.Text, "1" to "8"
  std::string VoiceCountryCode;      // VoiceCountryCode.Text
  std::string VoiceAreaPrefix = "0";             // VoiceAreaPrefix.Text
  std::string VoiceInternationalAccess = "00";   // VoiceInternationalAccess.Text
  std::string VoiceCountryCodePrefix = "+";      // VoiceCountryCodePrefix.Text
  bool ConvertPlusVoice = true;                  // ConvertPlusVoice.Checked
  std::string WaveInDevice = "Default";          // waveInDevice.Text
  std::string WaveOutDevice = "Default";         // waveOutDevice.Text
  std::string WaveRingDevice = "Default";        // waveRingDevice.Text
  int SilenceThreshold = 1800;       // SilenceThresHold.Position, 0 to 5000
  int SilenceTimeout = 3000;         // SilenceTimeout.Position, ms, 0 to 10000
  bool MuteIn = true;                // MuteIn.Checked
  bool MuteOut = true;               // MuteOut.Checked
  std::string Voice;                 // cbVoices.Text
  int Volume = 0;                    // Volume.Position: engine volume = 100 - position
  int Rate = 0;                      // Rate.Position: engine rate = - position
  int Pitch = 0;                     // Pitch.Position: engine pitch = - position
  std::string FileFormat = "WAV";    // FileFormat.Text
  std::string WaveFormatName;        // WaveFormatName.Text
  std::string SaveToFile;            // SaveToFile.Text
  std::string MessageText;           // MessageText.Lines, CR LF between lines
  std::string SmsHttp;               // SMShttp.Text: %smsnumber%, %smstext%
  std::string SmsStatusOk;           // SMSStatusOK.Text
  std::string SmsTestMessageText;    // SMSTestMessageText.Lines
  bool ConvertPlusSms = true;        // ConvertPlusSMS.Checked
  std::string SmsCountryCode;        // SMSCountryCode.Text
  std::string SmsAreaPrefix = "0";           // SMSAreaPrefix.Text
  std::string SmsInternationalAccess = "00"; // SMSInternationalAccess.Text
  std::string SmsCountryCodePrefix = "00";   // SMSCountryCodePrefix.Text
  std::string ConnectionString = "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False";
};

// The settings of the file; a missing file or key keeps the default. Blank
// country codes stay blank (the program fills them from the locale).
VoiceSettings ReadVoiceSettings(const std::string& path);
// The whole file, written so that no other account can read it at any
// moment. False when it could not be written.
bool WriteVoiceSettings(const std::string& path, const VoiceSettings& settings);
// Whether the file holds the password in the clear or can be read by
// others; a missing file needs nothing.
bool VoiceSettingsNeedProtection(const std::string& path);
// The file's text.
std::string VoiceSettingsText(const VoiceSettings& settings);

// The file's keys, in the order it lists them; its section; and the key
// lines of `settings` (password scrambled), for a writer that keeps the
// keys it does not know.
std::span<const SettingsFileKey<VoiceSettings>> VoiceSettingsKeys();
inline constexpr std::string_view kVoiceSettingsSection = "TForm1";
std::string VoiceSettingsLines(const VoiceSettings& settings);

}  // namespace zorv::voice
