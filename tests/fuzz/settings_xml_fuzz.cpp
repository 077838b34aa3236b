// Fuzz target of the XML settings reader: any document loads what it can,
// and what was loaded, written as XML and read again stays the same.
#include <cstddef>
#include <cstdint>

#include "core/settings_store_xml.h"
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

  const zorv::StoreId id = zorv::fuzz::StoreOfByte(data[0]);
  auto rt = zorv::fuzz::FreshRuntime();
  zorv::ApplyStorageXml(*rt, id, text, "fuzz input");
  const auto carried = [](const zorv::SettingDeclaration& d) { return zorv::CarriedInStorageXml(d); };
  const auto read = zorv::fuzz::StoreValues(*rt, id, carried);

  auto again = zorv::fuzz::RuntimeOnWorkFolder();
  zorv::ApplyStorageXml(*again, id, zorv::BuildStorageXml(*rt, id), "written again");
  zorv::fuzz::Check(zorv::fuzz::StoreValues(*again, id, carried) == read, "settings change through their XML");
  return 0;
}
