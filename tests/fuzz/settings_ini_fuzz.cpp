// Fuzz target of the INI settings reader: any file loads what it can, and
// what was loaded, saved and read again stays the same; any value survives
// the INI value encoding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/settings/settings_store_ini.h"
#include "settings_store_fuzz.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"global.ini", std::string(1, '\x02') +
                         "[TForm1]\r\nSMTPHost_Text=mail.example.com\r\nUseSMTPMail_Checked=True\r\n"
                         "LogLevel_Value=3\r\nAttachments_Lines=\"C:\\\\a.pdf\\nC:\\\\b.pdf\"\r\n"
                         "smtpport_text= 25 \r\n[Other]\r\nSMTPHost_Text=not ours\r\n"},
      {"form.ini", std::string(1, '\x00') +
                       "; comment\n[TForm1]\nPDFBtn_Down=1\nFormName_Text=\"Rechnung \\\"\\xC3\\xBC\\\"\\t\"\n"
                       "broken line\n=no key\nLogLevel_Value=abc\n"},
      {"cp1252.ini", std::string(1, '\x01') + "[TForm1]\r\nFormName_Text=R\xe9sum\xe9 \x80\r\n"},
      {"printers.ini", std::string(1, '\x04') + "[tform1]\nPrinter1_Text=laser\nPrinter1_ItemIndex=x\n"},
  };
}

// The first byte chooses the store; the rest is its file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view file = zorv::fuzz::AsText(data + 1, size - 1);
  const std::string value(file.substr(0, 200));
  zorv::fuzz::Check(zorv::DecodeIniValue(zorv::EncodeIniValue(value)) == value,
                    "a value changes through the INI encoding");

  const zorv::StoreId id = zorv::fuzz::StoreOfByte(data[0]);
  auto rt = zorv::fuzz::FreshRuntime();
  zorv::fuzz::UseJobStoreFiles(*rt);
  const std::string path = zorv::StoreFile(*rt, id);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << file;
  zorv::RestoreIniStore(*rt, id);
  const auto all = [](const zorv::SettingDeclaration&) { return true; };
  const auto read = zorv::fuzz::StoreValues(*rt, id, all);

  zorv::SaveIniStore(*rt, id);
  auto again = zorv::fuzz::RuntimeOnWorkFolder();
  zorv::fuzz::UseJobStoreFiles(*again);
  zorv::RestoreIniStore(*again, id);
  zorv::fuzz::CheckSameValues(read, zorv::fuzz::StoreValues(*again, id, all), "a saved setting reads back differently");
  return 0;
}
