// Fuzz target of the XML settings reader: any document loads what it can,
// and what was written as XML reads back the same.
#include <cstddef>
#include <cstdint>

#include "core/settings/settings_store_xml.h"
#include "settings_store_fuzz.h"

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"global.xml", std::string(1, '\x02') +
                         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n"
                         "  <SMTPHost_Text>mail.example.com</SMTPHost_Text>\r\n  <UseSMTPMail_Checked>True"
                         "</UseSMTPMail_Checked>\r\n  <LogLevel_Value>3</LogLevel_Value>\r\n  <Attachments_Lines>"
                         "<item>C:\\a.pdf</item><item>&amp;#233; &#233; &#x20AC; &#150;</item></Attachments_Lines>\r\n"
                         "</Configuration>\r\n"},
      {"form.xml", std::string(1, '\x00') +
                       "<Configuration><PDFBtn_Down>1</PDFBtn_Down><FormName_Text>a &lt;b&gt; &#55296; &#0;"
                       "</FormName_Text><LogLevel_Value>x</LogLevel_Value><Unknown_Text/><FormName_Text>"},
      {"cp1252.xml", std::string(1, '\x01') + "<Configuration><FormName_Text>R\xe9sum\xe9 \x80</FormName_Text>"
                                              "</Configuration>"},
  };
}

// The first byte chooses the store; the rest is its document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = zorv::fuzz::AsText(data + 1, size - 1);
  zorv::XmlUnescape(text);

  // Values are written trimmed and with control bytes as blanks: once
  // written, a value reads back as it was written.
  const zorv::StoreId id = zorv::fuzz::StoreOfByte(data[0]);
  auto rt = zorv::fuzz::FreshRuntime();
  zorv::ApplyStorageXml(*rt, id, text, "fuzz input");
  const std::string written = zorv::BuildStorageXml(*rt, id);
  auto once = zorv::fuzz::RuntimeOnWorkFolder();
  zorv::ApplyStorageXml(*once, id, written, "written once");
  auto twice = zorv::fuzz::RuntimeOnWorkFolder();
  zorv::ApplyStorageXml(*twice, id, zorv::BuildStorageXml(*once, id), "written twice");
  const auto carried = [](const zorv::SettingDeclaration& d) { return zorv::CarriedInStorageXml(d); };
  zorv::fuzz::CheckSameValues(zorv::fuzz::StoreValues(*once, id, carried), zorv::fuzz::StoreValues(*twice, id, carried),
                              "a written setting changes when written again");
  return 0;
}
