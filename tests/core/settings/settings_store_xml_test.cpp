// The XML form of the settings stores and its class rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Covers the XML form of the stores: how single elements are converted, how text is escaped, and
// which file is read when XML and INI versions stand side by side. Document wraps elements in the
// header and root that a save writes, so tests can feed a document straight to ApplyStorageXml or
// put it on disk for a normal read. The fixture's runtime is in XML mode, yet it still reads an
// INI file when there is no usable XML, and a later save moves that INI file to Backup.
std::string Document(const std::string& elements) {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n" + elements + "</Configuration>\r\n";
}

class XmlStore : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = MakeRuntime(home_, StorageMode::Xml);
    UseJobFiles(*rt_);
  }
  TempFolder home_;
  std::unique_ptr<Runtime> rt_;
};

// How one element is read into its setting, by property.
TEST_F(XmlStore, ClassRules) {
  struct Case {
    StoreId store;
    const char* element;  // as stored
    // Declared names join control and property with a dot where the element has an underscore.
    const char* setting;
    const char* before;   // the value the setting holds before the load
    const char* after;
  };
  // Booleans accept no, Y and TRUE in either case, and numbers are rounded, 587.4 to 587. Text
  // that does not parse leaves Checked, Value and Position as they were, but sets ItemIndex to -1.
  // Columns, settings of another store and elements without a property part change nothing. List
  // items are joined with line breaks, and the layout blanks between them are dropped.
  const Case cases[] = {
      {StoreId::Global, "<UseSMTPMail_Checked>no</UseSMTPMail_Checked>", "UseSMTPMail.Checked", "1", "0"},
      {StoreId::Global, "<pdfxx_Checked>Y</pdfxx_Checked>", "pdfxx.Checked", "0", "1"},
      {StoreId::Global, "<pdfax_Checked>TRUE</pdfax_Checked>", "pdfax.Checked", "0", "1"},
      {StoreId::Global, "<UseSMS2_Checked>maybe</UseSMS2_Checked>", "UseSMS2.Checked", "1", "1"},
      {StoreId::Global, "<SMTPPort_Value>587.4</SMTPPort_Value>", "SMTPPort.Value", "25", "587"},
      {StoreId::Global, "<ProxyPort_Value>eighty</ProxyPort_Value>", "ProxyPort.Value", "8080", "8080"},
      {StoreId::Global, "<EmailImage_Hint>E-Mail settings NCP</EmailImage_Hint>", "EmailImage.Hint", "", "E-Mail settings NCP"},
      {StoreId::Global, "<ListView1_Columns>a</ListView1_Columns>", "ListView1.Columns", "x", "x"},
      {StoreId::Global, "<PDFTitle_Text>not in this store</PDFTitle_Text>", "PDFTitle.Text", "t", "t"},
      {StoreId::Global, "<SMTPHost>no property</SMTPHost>", "SMTPHost.Text", "h", "h"},
      {StoreId::Global, "<smtphost_text>any case</smtphost_text>", "SMTPHost.Text", "h", "any case"},
      {StoreId::Form, "<EmailPriority_ItemIndex>high</EmailPriority_ItemIndex>", "EmailPriority.ItemIndex", "2", "-1"},
      {StoreId::Form, "<EmailSigning_Tag>5</EmailSigning_Tag>", "EmailSigning.Tag", "0", "5"},
      {StoreId::Form, "<PDFBtn_Down>False</PDFBtn_Down>", "PDFBtn.Down", "1", "0"},
      {StoreId::FormLanguage, "<MP3Volume_Position>40</MP3Volume_Position>", "MP3Volume.Position", "0", "40"},
      {StoreId::FormLanguage, "<MP3Rate_Position>fast</MP3Rate_Position>", "MP3Rate.Position", "3", "3"},
      {StoreId::FormNames, "<Form_Items>\r\n    <item>01. A</item>\r\n    <item>02. B &amp; C</item>\r\n  </Form_Items>",
       "Form.Items", "", "01. A\n02. B & C"},
  };
  for (const auto& c : cases) {
    const SettingDeclaration& d = DeclaredSetting(c.setting);
    // One runtime serves all cases, so each sets its own starting value; a kept value can then be
    // told from a declared default.
    rt_->settings.setStored(d, c.before);
    ApplyStorageXml(*rt_, c.store, Document("  " + std::string(c.element) + "\r\n"), "test");
    EXPECT_EQ(rt_->settings.stored(d), c.after) << c.element;
  }
}

TEST_F(XmlStore, EscapesAndReadsBackUnchanged) {
  // Characters beyond ASCII are written as decimal references, so the file stays plain ASCII: the
  // euro sign becomes number 8364. The value also holds text that looks like a reference; its
  // ampersand is escaped, or reading would turn the typed text into a letter. The apostrophe is
  // left alone.
  const std::string value = "a<b & \"c\" 'd' > \xC3\xA9 \xE2\x82\xAC &#233; &amp;";
  rt_->settings.set(S::SMTPHost_Text, value);
  // The XML form loses outer blanks, where the INI form keeps them by quoting.
  rt_->settings.set(S::AdministratorEmail_Text, "  padded  ");
  SaveGlobalSettings(*rt_);
  const std::string xml = ReadFile(StoreXmlFile(*rt_, StoreId::Global));
  EXPECT_NE(xml.find("  <SMTPHost_Text>a&lt;b &amp; &quot;c&quot; 'd' &gt; &#233; &#8364; &amp;#233; &amp;amp;"
                     "</SMTPHost_Text>\r\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("  <AdministratorEmail_Text>padded</AdministratorEmail_Text>\r\n"), std::string::npos);
  EXPECT_NE(xml.find("  <SMTPUserID_Text/>\r\n"), std::string::npos);
  EXPECT_NE(xml.find("  <ListView1_Columns/>\r\n"), std::string::npos);
  EXPECT_TRUE(StartsWith(xml, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n"));

  auto reader = MakeRuntime(home_, StorageMode::Xml);
  ReadGlobalSettings(*reader, reader->job);
  EXPECT_EQ(reader->settings.text(S::SMTPHost_Text), value);
  EXPECT_EQ(reader->settings.text(S::AdministratorEmail_Text), "padded");
}

TEST_F(XmlStore, ListsStandOneItemALine) {
  rt_->settings.setLines(S::Form_Items, {"01. Invoice", "02. Order"});
  SaveFormNames(*rt_);
  const std::string xml = ReadFile(StoreXmlFile(*rt_, StoreId::FormNames));
  EXPECT_NE(xml.find("  <Form_Items>\r\n    <item>01. Invoice</item>\r\n    <item>02. Order</item>\r\n  </Form_Items>\r\n"),
            std::string::npos)
      << xml;
  EXPECT_TRUE(EndsWithIgnoreCase(StoreXmlFile(*rt_, StoreId::FormNames), "zorvdata/scrivanezorvforms.xml"));
}

TEST(XmlUnescape, DecodesReferencesOfEitherOrigin) {
  EXPECT_EQ(XmlUnescape("plain"), "plain");
  EXPECT_EQ(XmlUnescape("&lt;&gt;&quot;&amp;&apos;"), "<>\"&'");
  EXPECT_EQ(XmlUnescape("&#233;&#x20AC;"), "\xC3\xA9\xE2\x82\xAC");
  // Written on Windows: bytes of the ANSI code page.
  EXPECT_EQ(XmlUnescape("&#128; &#150;"), "\xE2\x82\xAC \xE2\x80\x93");
  // Decoding is a single pass: an ampersand it produces does not start a new reference.
  EXPECT_EQ(XmlUnescape("&amp;#233;"), "&#233;");
  // A reference with no digits, no semicolon or an unknown name stays as written, and so does a
  // bare ampersand.
  EXPECT_EQ(XmlUnescape("&#; &#12 &bogus; & x"), "&#; &#12 &bogus; & x");
}

TEST_F(XmlStore, SavingMovesReplacedFilesToBackup) {
  const std::string folder = home_.path() + "/zorvdata/";
  // One INI file serves two stores here: SMTPHost_Text belongs to the global store, Form_Text to
  // the form names.
  WriteFile(folder + "scrivanezorv.ini", "[TForm1]\nSMTPHost_Text=from ini\nForm_Text=01. From INI\n");
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "from ini");  // no XML yet: the INI file

  // The form names still live in the same INI file: it stays until they move too.
  SaveGlobalSettings(*rt_);
  EXPECT_TRUE(fs::exists(folder + "scrivanezorv.xml"));
  EXPECT_TRUE(fs::exists(folder + "scrivanezorv.ini"));
  ReadFormNames(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::Form_Text), "01. From INI");
  SaveFormNames(*rt_);
  EXPECT_FALSE(fs::exists(folder + "scrivanezorv.ini"));
  // The backup still has its bare LF line ends, where a store save would write CRLF, so the old
  // file was kept as it was and not written anew.
  EXPECT_EQ(ReadFile(folder + "Backup/scrivanezorv.ini"), "[TForm1]\nSMTPHost_Text=from ini\nForm_Text=01. From INI\n");

  // The data set zorvdata1 has its own form names file.
  auto other = MakeRuntime(home_, StorageMode::Xml);
  other->DataSetFolder = "zorvdata1";
  EXPECT_EQ(StoreXmlFile(*other, StoreId::FormNames), home_.path() + "/zorvdata1/scrivanezorvforms.xml");
}

TEST_F(XmlStore, DamagedDocumentLoadsWhatItCanAndWarns) {
  // The text breaks off inside the end tag of SMTPPort_Value, and Document then adds the root's
  // end tag, so the XML is malformed from there on. Elements before the break still load, and the
  // bad boolean between two good ones must not stop the reading.
  WriteFile(StoreXmlFile(*rt_, StoreId::Global),
            Document("  <SMTPHost_Text>mail</SMTPHost_Text>\r\n  <UseSMTPMail_Checked>perhaps</UseSMTPMail_Checked>\r\n"
                     "  <SMTPUserID_Text>user</SMTPUserID_Text>\r\n  <SMTPPort_Value>99</SMTP"));
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "mail");
  EXPECT_EQ(rt_->settings.text(S::SMTPUserID_Text), "user");
  EXPECT_TRUE(rt_->settings.checked(S::UseSMTPMail_Checked));
  const std::string log = ReadFile(home_.path() + "/zorvlog/log.txt");
  EXPECT_NE(log.find("damaged XML"), std::string::npos) << log;
  EXPECT_NE(log.find("UseSMTPMail.Checked not read (not a boolean)"), std::string::npos) << log;
}

TEST_F(XmlStore, ReadsWindows1252Documents) {
  // The header names iso-8859-1, but byte 80 has to come out as the euro sign, which is its
  // Windows-1252 meaning. Raw bytes and numeric references may stand in one document.
  WriteFile(StoreXmlFile(*rt_, StoreId::Global),
            Document("  <SMTPHost_Text>Gr\xFC\xDF" "e \x80</SMTPHost_Text>\r\n  <UserPath_Text>&#220;ber</UserPath_Text>\r\n"));
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ(rt_->settings.text(S::UserPath_Text), "\xC3\x9C" "ber");
}

TEST_F(XmlStore, EmptyDocumentFallsBackToTheIniFile) {
  // Blanks alone count as no document, so the INI file is read as if the XML did not exist.
  WriteFile(StoreXmlFile(*rt_, StoreId::Global), "  \r\n");
  WriteFile(StoreFile(*rt_, StoreId::Global), "[TForm1]\nSMTPHost_Text=from ini\n");
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "from ini");
}

}  // namespace
}  // namespace zorv::test
