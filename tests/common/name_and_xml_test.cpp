#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/xml_text.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(FolderNames, ThreeFlavours) {
  EXPECT_EQ(SafeFolderName("ACME\\Sales: 2024?"), "ACME_Sales_ 2024_");
  EXPECT_EQ(CompactFolderName("ACME\\Sales: 2024?"), "ACMESales2024");
  EXPECT_EQ(StripFolderName("ACME\\Sales: 2024?"), "ACMESales 2024");
  EXPECT_EQ(SafeFolderName(std::string("a\x01" "b|c*d", 7)), "a_b_c_d");
}

TEST(FolderNames, FittedFileNamesKeepTheEndingAndWholeCharacters) {
  EXPECT_EQ(FittedFileName("Invoice 42", " copy #1.pdf"), "Invoice 42 copy #1.pdf");
  const std::string ending = " (No Fax or E-Mail).pdf";
  const std::string fitted = FittedFileName(std::string(300, 'a'), ending);
  EXPECT_EQ(fitted.size(), 239u) << "room for the temporaries written beside it";
  EXPECT_EQ(fitted.substr(fitted.size() - ending.size()), ending);
  // Two-byte letters: a cut between their bytes would leave invalid UTF-8.
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "\xC3\xA4";
  const std::string cut = FittedFileName(umlauts, ".pdf");
  EXPECT_LE(cut.size(), 239u);
  EXPECT_EQ((cut.size() - 4) % 2, 0u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".pdf");
}

TEST(FolderNames, UserFoldersStayInsideTheirParent) {
  struct Case {
    std::string user, folder;
  } cases[] = {
      {"Alice", "alice"}, {"..", "__"}, {"...", "___"}, {"a/b", "a_b"}, {"CORP\\bob", "corp_bob"}, {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(UserFolderName(c.user), c.folder) << c.user;
}

TEST(Paths, ConfinedToRoot) {
  test::TempFolder root;
  EXPECT_EQ(ConfinedPath(root.path(), "a/b.pdf"), root.path() + "/a/b.pdf");
  EXPECT_EQ(ConfinedPath(root.path(), "a\\b.pdf"), root.path() + "/a/b.pdf");
  EXPECT_FALSE(ConfinedPath(root.path(), "../x"));
  EXPECT_FALSE(ConfinedPath(root.path(), "a/../../x"));
  EXPECT_FALSE(ConfinedPath(root.path(), "/etc/passwd"));
  EXPECT_FALSE(ConfinedPath(root.path(), ""));
  EXPECT_EQ(ConfinedComponent(".."), "_");
  EXPECT_EQ(ConfinedComponent("a/b"), "a_b");
}

TEST(Paths, TrueCaseFindsTheStoredName) {
  test::TempFolder root;
  std::ofstream(root.file("Letter.PDF")) << "x";
  EXPECT_EQ(TrueCaseFileName(root.path() + "/letter.pdf"), root.path() + "/Letter.PDF");
  EXPECT_EQ(TrueCaseFileName(root.path() + "/missing.pdf"), root.path() + "/missing.pdf");
  // Folders on the way may differ in case too; a name under a file, or
  // under a folder that is not there, stays as given.
  std::filesystem::create_directories(root.file("Mail/Out"));
  std::ofstream(root.file("Mail/Out/Memo.txt")) << "x";
  struct Case {
    std::string given, found;
  } cases[] = {
      {"/mail/out/memo.TXT", "/Mail/Out/Memo.txt"},
      {"/Mail/out/memo.txt", "/Mail/Out/Memo.txt"},
      {"/Mail/Out/memo.txt", "/Mail/Out/Memo.txt"},
      {"/Mail/Out/Memo.txt", "/Mail/Out/Memo.txt"},
      {"/mail/in/memo.txt", "/mail/in/memo.txt"},
      {"/Letter.PDF/memo.txt", "/Letter.PDF/memo.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrueCaseFileName(root.path() + c.given), root.path() + c.found) << c.given;
}

TEST(Paths, FolderListingsSeeFilesMadeOrRenamedAfterTheyWereRead) {
  test::TempFolder root;
  std::filesystem::create_directory(root.file("sub"));
  FolderListings listings;
  const std::string wanted = root.file("sub") + "/invoice.pdf";
  // Read early (the folder still in its first clock tick) and again once settled.
  EXPECT_EQ(TrueCaseFileName(wanted, listings), wanted);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(TrueCaseFileName(wanted, listings), wanted);
  std::ofstream(root.file("sub/Invoice.PDF")) << "x";
  EXPECT_EQ(TrueCaseFileName(wanted, listings), root.file("sub/Invoice.PDF"));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::filesystem::rename(root.file("sub/Invoice.PDF"), root.file("sub/INVOICE.pdf"));
  EXPECT_EQ(TrueCaseFileName(wanted, listings), root.file("sub/INVOICE.pdf"));
}

// A file made right after its folder was read, often within the same clock
// tick as the reading, is still found at once.
TEST(Paths, FolderListingsSeeAFileMadeJustAfterTheReading) {
  test::TempFolder root;
  FolderListings listings;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "doc" + std::to_string(i) + ".pdf";
    EXPECT_FALSE(listings.FindIgnoringCase(root.path(), "DOC" + std::to_string(i) + ".PDF"));
    std::ofstream(root.file(name)) << "x";
    ASSERT_EQ(listings.FindIgnoringCase(root.path(), "DOC" + std::to_string(i) + ".PDF"), name) << i;
  }
}

TEST(XmlText, Escaping) {
  EXPECT_EQ(EscapeXmlText("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
  EXPECT_EQ(EscapeXmlText("caf\xC3\xA9\nx"), "caf&#233; x");
  EXPECT_EQ(EscapeXmlTextKeepLines("caf\xC3\xA9\r\nx\ty"), "caf&#233;\r\nx y");
  EXPECT_EQ(EscapeXmlText("\xE2\x82\xAC"), "&#8364;");
}

TEST(Unicode, WideToUtf8) {
  EXPECT_EQ(WideToUtf8(u"A"), "A");
  EXPECT_EQ(WideToUtf8(u"\u0416"), "\xD0\x96");
  EXPECT_EQ(WideToUtf8(u"\u20AC"), "\xE2\x82\xAC");
}

TEST(Unicode, Utf8ToWideWithAndWithoutReplacement) {
  struct Case {
    std::string bytes;
    std::u16string replaced;
    std::string error;  // message without a replacement character
  } cases[] = {
      {"A\xC3", u"A?", "Utf-8 string terminated unexpectedly in the middle of a multibyte sequence"},
      {"\x80x", u"?x", "Invalid byte sequence encountered in utf-8 string"},
      {"a\xFF", u"a?", "Invalid byte sequence encountered in utf-8 string"},
      {"\xF0\x9F\x98\x80", u"?", "Utf-8 string contained unicode character larger than $FFFF. This is not supported."},
      {"\xC3" "A\xA9", u"?\u00E9", "Invalid byte sequence encountered in utf-8 string"},
      // Overlong forms and surrogates are not UTF-8: no NUL, no lone surrogate.
      {"a\xE0\x80\x80" "b", u"a?b", "Invalid byte sequence encountered in utf-8 string"},
      {"\xC0\xAF", u"?", "Invalid byte sequence encountered in utf-8 string"},
      {"\xED\xA0\x80", u"?", "Invalid byte sequence encountered in utf-8 string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.bytes, u'?'), c.replaced);
    try {
      Utf8ToWide(c.bytes, 0);
      ADD_FAILURE() << "no error for case with replacement " << c.error;
    } catch (const Utf8Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  EXPECT_EQ(Utf8ToWide("Gr\xC3\xBC\xC3\x9F" "e", 0), u"Grüße");
}

}  // namespace
}  // namespace zorv
