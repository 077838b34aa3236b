// The text rules of the mail copy: HTML bodies as text, character
// references, file names, keys, the stored newest time, the XML files.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/imap_folder.h"
#include "platform/mailbox/mime_message.h"
#include "platform/mailbox/vcard.h"
#include "test_support.h"
#include "viewer/html_to_text.h"
#include "viewer/mail_sync.h"
#include "viewer/mail_sync_names.h"
#include "viewer/mail_sync_xml.h"

namespace zorv::test {
namespace {

TEST(HtmlToTextTest, BreaksTagsAndEmptyLines) {
  // Text outside the body element is dropped, as the title shows, but without a body tag the whole
  // input is taken. A p tag breaks the line where it opens, hr puts its break behind the dashes,
  // and the end of a table row gives one. Five breaks in a row shrink to one, just as two do. A
  // tag that is never closed swallows the rest of the input.
  const std::pair<const char*, const char*> cases[] = {
      {"<html><head><title>T</title></head><BODY>Hello<br>World</body></html>", "Hello\r\nWorld"},
      {"<body>a<P>b</p><hr>c</body>", "a\r\nb---------------------------------------------------\r\nc"},
      {"<body>x&nbsp;y &#228;&#8364;</body>", "x y ä€"},
      {"<table><tr><td>1</td></tr><tr><td>2</td></tr></table>", "1\r\n2\r\n"},
      {"one\r\n\r\n\r\n\r\n\r\ntwo\r\n\r\nthree", "one\r\ntwo\r\nthree"},
      {"no body here <b>bold</b>", "no body here bold"},
      {"cut <unclosed tag", "cut "},
  };
  for (const auto& [html, text] : cases) EXPECT_EQ(HtmlToText(html), text) << html;
}

TEST(HtmlToTextTest, CharacterReferencesBothWays) {
  // Decoding handles decimal references: the one for 35 becomes a hash sign. The hexadecimal form,
  // a number beyond the last Unicode code point (1114111) and a reference without digits stay as
  // they are.
  EXPECT_EQ(DecodeCharRefs("a&#35;b&#x41;&#99999999;&#;"), "a#b&#x41;&#99999999;&#;");
  // The hash sign and the line break characters are encoded along with the ampersand and the angle
  // brackets, while the apostrophe stays. Other characters go by code point and not by UTF-8 byte,
  // so ä is one reference, 228.
  EXPECT_EQ(EncodeCharRefs("O'Brien & <Co> #1\r\nä"), "O'Brien &#38; &#60;Co&#62; &#35;1&#13;&#10;&#228;");
  EXPECT_EQ(DecodeCharRefs(EncodeCharRefs("Grüße <3 & mehr")), "Grüße <3 & mehr");
  // Names match in either case. The text is decoded in one pass: the ampersand won from the last
  // reference is not joined with the lt; behind it to make a second one.
  EXPECT_EQ(DecodeNamedEntities("&lt;b&gt; &AMP; &quot;x&quot; &amp;lt;"), "<b> & \"x\" &lt;");
}

TEST(SafeSyncFileNameTest, Table) {
  // A colon stays just as the second character after a letter, as in C:, so both 1:x and ab:c lose
  // theirs. Runs of backslashes shrink to one, control characters become underscores, and 300
  // characters are cut to 255.
  const std::pair<std::string, std::string> cases[] = {
      {"ab:c?.txt", "ab_c_.txt"},
      {"C:\\temp\\a.txt", "C:\\temp\\a.txt"},
      {"1:x", "1_x"},
      {"a\"b*c/d<e>f|g", "a_b_c_d_e_f_g"},
      {"x\\\\\\y\\\\z", "x\\y\\z"},
      {std::string("tab\there\x01"), "tab_here_"},
      {std::string(300, 'n'), std::string(255, 'n')},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeSyncFileName(name), safe) << name;
  // What lands in the attachments folder never leaves it.
  for (const char* name : {"../../etc/passwd", "..\\x", ".hidden", "C:\\evil.exe", "", "  "}) {
    // This rule is stricter than SafeSyncFileName, which lets a drive and backslashes through.
    // Here no separator may remain, and an empty or blank name must still yield a usable one that
    // does not begin with a dot.
    const std::string safe = SafeAttachmentName(name);
    EXPECT_EQ(safe.find('/'), std::string::npos) << name;
    EXPECT_EQ(safe.find('\\'), std::string::npos) << name;
    EXPECT_FALSE(safe.empty() || safe[0] == '.') << name;
  }
}

TEST(SafeSyncFileNameTest, TakenNamesGetTheFirstFreeNumber) {
  TempFolder folder;
  WriteFile(folder.file("report.pdf"), "old");
  WriteFile(folder.file("report(1).pdf"), "old");
  // The number goes in front of the extension and counts up from 1 until a name is free:
  // report.pdf and report(1).pdf exist, so 2 is next. README has no extension, so its number goes
  // at the end.
  EXPECT_EQ(FreeAttachmentPath(folder.path(), "report.pdf"), folder.file("report(2).pdf"));
  EXPECT_EQ(FreeAttachmentPath(folder.path(), "new.pdf"), folder.file("new.pdf"));
  WriteFile(folder.file("README"), "old");
  EXPECT_EQ(FreeAttachmentPath(folder.path(), "README"), folder.file("README(1)"));
}

// The key is 32 upper-case hex digits in groups of 8, 4, 4, 4 and 12, inside braces. That makes 38
// characters, which fits the varchar(40) EntryID columns of the mail tables.
TEST(SyncKeyTest, Md5InGuidForm) {
  // MD5("") = d41d8cd98f00b204e9800998ecf8427e
  EXPECT_EQ(SyncKey(""), "{D41D8CD9-8F00-B204-E980-0998ECF8427E}");
  EXPECT_NE(SyncKey("a@x"), SyncKey("b@x"));
}

TEST(LastUpdateTest, ReadAsANumber) {
  // A decimal comma counts as a point. Text that is not wholly a number, and a negative number,
  // read as 0, and 0 means copying from the beginning.
  const std::pair<const char*, double> cases[] = {
      {"0", 0}, {"", 0}, {"  ", 0}, {"46005.25", 46005.25}, {"46005,25", 46005.25}, {"9.5", 9.5},
      {"abc", 0}, {"12x", 0}, {"-3", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(ParseLastUpdate(text), value) << text;
  // As text "9.5" sorts after "46005.2"; as numbers it is older.
  EXPECT_LT(ParseLastUpdate("9.5"), ParseLastUpdate("46005.2"));
  const std::time_t when = 1765800000;  // a December day of 2025
  // The newest time is stored as text and read back by the next run, so the way out and back must
  // return the same second. A drift upwards would skip mails and one downwards would offer old
  // ones again.
  EXPECT_EQ(TimeOfDayNumber(ParseLastUpdate(DayNumberText(DayNumberOf(when)))), when);
}

TEST(ImapTextTest, DatesAndArrivals) {
  // The zone offset is applied: ten o'clock at +0100 is nine o'clock UTC.
  EXPECT_EQ(net::ParseInternalDate("15-Dec-2026 10:00:00 +0100"), net::ParseInternalDate("15-Dec-2026 09:00:00 +0000"));
  EXPECT_EQ(net::ParseInternalDate("nonsense"), -1);
  // A server may send the items of a FETCH reply in varying order. The second line has its flags
  // first and its UID last, so the parser has to go by item name and not by position. A line
  // without FLAGS counts as unread.
  const auto arrivals = net::ParseArrivals(
      "* 1 FETCH (UID 7 INTERNALDATE \"01-Jan-2026 00:00:00 +0000\")\r\n"
      "* 2 FETCH (FLAGS (\\Seen) INTERNALDATE \"02-Jan-2026 00:00:00 +0000\" UID 9)\r\n");
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].Uid, 7u);
  EXPECT_EQ(arrivals[1].Uid, 9u);
  EXPECT_FALSE(arrivals[0].Seen);
  EXPECT_TRUE(arrivals[1].Seen);
  EXPECT_EQ(arrivals[1].InternalDate - arrivals[0].InternalDate, 86400);
}

TEST(MimeMessageTest, Cases) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text, html, deliveredTo;
    std::vector<std::pair<std::string, bool>> attachments;  // name, hidden
  };
  const std::string head =
      "From: Bob <bob@erp.example>\r\nTo: ann@x.org\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
      "Message-ID: <m1@erp.example>\r\nMIME-Version: 1.0\r\n";
  // The byte E4 is ä in Latin-1 and must come out as the UTF-8 pair C3 A4. In the second mail the
  // HTML points to the picture by its Content-ID, so the picture is marked hidden while the report
  // is not. The line break before a boundary belongs to the boundary, so the HTML ends without
  // one, whereas the plain text keeps its own.
  const Case cases[] = {
      {"plain latin-1", head + "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nK\xE4se\r\n", "K\xC3\xA4se\r\n",
       "", "", {}},
      {"html with an inline picture and a file",
       "Delivered-To: ann@x.org\r\n" + head +
           "Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\n"
           "Content-Type: multipart/related; boundary=b2\r\n\r\n--b2\r\nContent-Type: text/html\r\n\r\n"
           "<body>Hi<img src=\"cid:logo@x\"></body>\r\n--b2\r\nContent-Type: image/png; name=logo.png\r\n"
           "Content-ID: <logo@x>\r\nContent-Disposition: inline; filename=logo.png\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b2--\r\n--b1\r\n"
           "Content-Type: application/pdf; name=\"report.pdf\"\r\nContent-Disposition: attachment; "
           "filename=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b1--\r\n",
       "", "<body>Hi<img src=\"cid:logo@x\"></body>", "ann@x.org", {{"logo.png", true}, {"report.pdf", false}}},
  };
  for (const Case& c : cases) {
    // Both cases run through the same assertions, so the trace is what tells which mail failed.
    SCOPED_TRACE(c.name);
    mailbox::MimeMessage m;
    ASSERT_TRUE(mailbox::ParseMimeMessage(c.bytes, m));
    EXPECT_EQ(m.From, "bob@erp.example");
    EXPECT_EQ(m.MessageId, "m1@erp.example");
    EXPECT_EQ(m.Subject, "Grüße");
    EXPECT_EQ(m.Text, c.text);
    EXPECT_EQ(m.Html, c.html);
    EXPECT_EQ(m.DeliveredTo, c.deliveredTo);
    // A fatal check, because the loop below indexes both lists by the expected count.
    ASSERT_EQ(m.Attachments.size(), c.attachments.size());
    for (std::size_t i = 0; i < c.attachments.size(); ++i) {
      EXPECT_EQ(m.Attachments[i].FileName, c.attachments[i].first);
      EXPECT_EQ(m.Attachments[i].Hidden, c.attachments[i].second);
    }
    if (c.attachments.size() == 2) {
      EXPECT_EQ(m.Attachments[1].Bytes, "%PDF-");
    }
  }
}

TEST(VCardTest, FieldsAndNames) {
  // The UID has colons of its own, so a line is split at the first one. Parameters such as TYPE do
  // not hide a property, and of two EMAIL lines the first counts. NOTE is folded over two lines,
  // which must not disturb the parsing.
  const mailbox::VCard ann = mailbox::ParseVCard(
      "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:1\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
      "EMAIL;TYPE=work:ann@x.org\r\nEMAIL:other@x.org\r\nNOTE:long\r\n  line\r\nEND:VCARD\r\n");
  EXPECT_EQ(ann.Uid, "urn:uuid:1");
  EXPECT_EQ(ann.Surname, "Lee");
  EXPECT_EQ(ann.Given, "Ann");
  EXPECT_EQ(ann.Email, "ann@x.org");
  EXPECT_FALSE(ann.Group);
  // This card has bare line feeds, which are accepted like CR LF, and an escaped comma in FN that
  // loses its backslash.
  const mailbox::VCard group = mailbox::ParseVCard("BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Sales\\, all\nEND:VCARD\n");
  EXPECT_TRUE(group.Group);
  EXPECT_EQ(group.FormattedName, "Sales, all");
  // The fields are given name, middle name, surname, display name, address and the expected
  // result. Name parts are trimmed and joined with single spaces, empty ones leaving no gap. The
  // display name serves when all three are empty, and the address when that is empty too.
  const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*> names[] = {
      {"Ann", "", "Lee", "X", "a@x", "Ann Lee"}, {" Ann ", " B. ", " Lee ", "", "", "Ann B. Lee"},
      {"", "", "", "Display", "a@x", "Display"}, {"", "", "", "", "a@x", "a@x"}};
  for (const auto& [g, m, s, d, e, want] : names) EXPECT_EQ(ContactName(g, m, s, d, e), want);
}

TEST(SyncXmlTest, ElementsAndAppends) {
  SyncXmlTexts xml;
  // Add puts one message into three texts at once: Sync takes the message, Attach its attachments
  // and All both. Close writes the closing root tags, so it has to come before the texts are
  // compared or appended.
  xml.Add({"{K}", "5", "C1", "0", "2026-01-02 03:04:05", "It's <new>", "a\r\nb"},
          {{"{K}", 1, "/s/report(1).pdf"}, {"{K}", 2, "/s/report(2).pdf"}});
  xml.Close();
  const std::string attachment1 =
      "    <Attachment>\r\n      <EntryID>{K}</EntryID>\r\n      <LineNum>1</LineNum>\r\n"
      "      <FileName>/s/report(1).pdf</FileName>\r\n    </Attachment>";
  // The line break in the body is written as references, because an XML parser turns a literal CR
  // LF into a single LF.
  EXPECT_EQ(xml.Sync,
            "<?xml version=\"1.0\" ?>\r\n<MVT_MAIL_SYNC>\r\n  <Message>\r\n    <EntryID>{K}</EntryID>\r\n"
            "    <UserID>5</UserID>\r\n    <CardCode>C1</CardCode>\r\n    <CntctCode>0</CntctCode>\r\n"
            "    <CntctDate>2026-01-02 03:04:05</CntctDate>\r\n    <Subject>It's &#60;new&#62;</Subject>\r\n"
            "    <Body>a&#13;&#10;b</Body>\r\n  </Message>\r\n</MVT_MAIL_SYNC>");
  // Nothing follows an attachment's closing tag, so the next Attachment element starts on that
  // same line. Changing this changes the file format.
  EXPECT_NE(xml.All.find("</Body>\r\n" + attachment1 + "    <Attachment>"), std::string::npos);
  EXPECT_NE(xml.Attach.find("</Attachment>\r\n\r\n</MVT_MAIL_SYNC_ATTACH>"), std::string::npos);

  const std::string first = "<?xml version=\"1.0\" ?>\r\n<R>\r\n  <A/>\r\n</R>";
  EXPECT_EQ(AppendedXml(nullptr, first), first);
  // The second text loses its declaration and its opening root tag, and its records go in before
  // the closing tag of the first, so the result still has one root.
  EXPECT_EQ(AppendedXml(&first, "<?xml version=\"1.0\" ?>\r\n<R>\r\n  <B/>\r\n</R>"),
            "<?xml version=\"1.0\" ?>\r\n<R>\r\n  <A/>\r\n  <B/>\r\n</R>");
}

TEST(SyncXmlTest, WritersAtOnceKeepEveryRecord) {
  TempFolder folder;
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    // The writer number is captured by value because the loop changes it while threads run. The
    // folder can go by reference, since the threads are joined before it is destroyed.
    writers.emplace_back([&folder, w] {
      for (int i = 0; i < 10; ++i) {
        SyncXmlTexts xml;
        xml.Add({"{" + std::to_string(w) + "-" + std::to_string(i) + "}", "1", "C", "0", "d", "s", "b"}, {});
        xml.Close();
        EXPECT_FALSE(AppendSyncXmlFiles(folder.path(), xml).failed());
      }
    });
  }
  for (std::thread& t : writers) t.join();
  const std::string all = ReadFile(folder.file("MVT_MAIL_SYNC.xml"));
  // An append reads the old file and writes a longer one. If two writers overlapped, one could
  // overwrite the other's record, and some of these 40 ids would be missing.
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 10; ++i)
      EXPECT_NE(all.find("<EntryID>{" + std::to_string(w) + "-" + std::to_string(i) + "}"), std::string::npos);
  // The closing tag is 16 characters long, so its last occurrence must be the very end of the
  // file.
  EXPECT_EQ(all.rfind("</MVT_MAIL_SYNC>"), all.size() - 16);
  EXPECT_FALSE(std::filesystem::exists(folder.file("syncing.txt")));
}

}  // namespace
}  // namespace zorv::test
