// The MIME writer read back by Python's email parser, as a mail client would
// read it: header values that cannot add headers, RFC 2047 and RFC 2231
// texts that decode unchanged, charset labels that name the body's bytes,
// and file parts with their exact bytes.
#include <gtest/gtest.h>

#include "common/text/text_helpers.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mime_encoding.h"
#include "delivery/mail/mime_header.h"
#include "delivery/mail/mime_writer.h"
#include "peers/mail_parser.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// Passed in from outside, so the output does not depend on the clock or on chance. The id has no
// angle brackets here; the writer adds them in the Message-ID header.
const MimeStamp kStamp{"Sun, 13 Dec 2026 20:30:56 +0000", "0123456789ABCDEF@example.com", "=_zorv_test"};

// A plain-text mail without files or a charset; each test changes only the fields it is about.
MailMessage Basic() {
  MailMessage m;
  m.From = {"Alice Smith", "alice@example.com"};
  m.To = {"bob@example.com"};
  m.Subject = "Invoice 17";
  m.Text = "Hello Bob,\r\nsee the attachment.\r\n";
  return m;
}

// A failed write is reported but does not stop the test, so callers may go on with whatever was
// written up to then.
std::string Write(const MailMessage& m) {
  std::string out;
  const Outcome written = WriteMimeMessage(m, kStamp, out);
  EXPECT_FALSE(written.failed()) << written.Failure;
  return out;
}

// The header block as lines (folded lines joined).
std::vector<std::string> HeaderLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (true) {
    // Only CR LF ends a line here, so text after a bare CR or LF stays within its line. The tests
    // therefore also count headers through the parser.
    const std::size_t end = bytes.find("\r\n", at);
    // An empty line closes the header block. Because end == at leaves the loop, line[0] below
    // always exists.
    if (end == std::string::npos || end == at) break;
    std::string line = bytes.substr(at, end - at);
    // A line that starts with a space or tab continues the one before: "Subject: a" followed by "
    // b" becomes "Subject: a b". The empty check protects back() when the very first line is
    // indented.
    if ((line[0] == ' ' || line[0] == '\t') && !lines.empty()) lines.back() += line;
    else lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

TEST(MimeWriter, HeaderValuesNeverStartAHeaderOfTheirOwn) {
  // decodedName is what the parser must give back. A line break is dropped and not turned into a
  // space, so "Alice", a break and "Bcc: ..." become the harmless name "AliceBcc: ...".
  struct Case {
    const char* name;
    std::string subject, fromName, decodedName;
  } cases[] = {
      {"CR LF Bcc in the subject", "Hi\r\nBcc: eve@example.org", "Alice Smith", "Alice Smith"},
      {"bare LF", "Hi\nBcc: eve@example.org", "Alice Smith", "Alice Smith"},
      {"bare CR", "Hi\rBcc: eve@example.org", "Alice Smith", "Alice Smith"},
      {"line break in the name", "Hi", "Alice\r\nBcc: eve@example.org", "AliceBcc: eve@example.org"},
      {"encoded text with a break", "Grüße\r\nBcc: eve@example.org", "Jürgen \"JJ\"", "Jürgen \"JJ\""},
  };
  for (const Case& c : cases) {
    MailMessage m = Basic();
    m.Subject = c.subject;
    m.From.Name = c.fromName;
    m.Attachments.clear();
    const std::string bytes = Write(m);
    // Counting the subject lines catches a subject that was lost as well as one that was split
    // into two headers.
    int subjects = 0;
    for (const std::string& line : HeaderLines(bytes)) {
      EXPECT_FALSE(StartsWithIgnoreCase(line, "bcc:")) << c.name << ": " << line;
      subjects += StartsWithIgnoreCase(line, "subject:") ? 1 : 0;
    }
    EXPECT_EQ(subjects, 1) << c.name;
    // A second reading by an independent parser, which may see line ends where HeaderLines() sees
    // none.
    ParsedMail parsed = ParseMail(bytes);
    ASSERT_TRUE(parsed.Failure.empty()) << parsed.Failure;
    EXPECT_EQ(parsed.Count("Bcc"), 0) << c.name;
    EXPECT_EQ(parsed.Count("Subject"), 1) << c.name;
    EXPECT_EQ(parsed.FromName, c.decodedName) << c.name;
    EXPECT_EQ(parsed.FromAddress, "alice@example.com") << c.name;
  }
}

TEST(MimeWriter, TextsOutsideAsciiDecodeUnchanged) {
  struct Case {
    std::string subject, name, organization;
  } cases[] = {
      {"Rechnung für Müller", "Zoë Ångström", "Müller & Söhne GmbH"},
      {"Invoice 17", "Anna \"The Boss\" O'Hara", "Acme"},
      {"Back\\slash \"quoted\"", "Back\\slash", "A"},
      {std::string(40, 'x') + " € " + [] {
         std::string u;
         // Sixty two-byte letters, with the 40 x and the euro sign before them, make 165 bytes.
         // That is more than one RFC 2047 encoded word can hold, so the writer has to split the
         // subject without cutting a letter in half.
         for (int i = 0; i < 60; ++i) u += "ü";
         return u;
       }(), "東京 太郎", "日本語の会社"},
  };
  for (const Case& c : cases) {
    MailMessage m = Basic();
    m.Subject = c.subject;
    m.From.Name = c.name;
    m.Organization = c.organization;
    const std::string bytes = Write(m);
    // The loop takes unsigned char because a signed char would make bytes from 0x80 up negative,
    // and they would pass the comparison. Only the part before the first empty line is checked.
    for (unsigned char ch : bytes.substr(0, bytes.find("\r\n\r\n"))) ASSERT_LT(ch, 0x80) << c.subject;
    ParsedMail parsed = ParseMail(bytes);
    ASSERT_TRUE(parsed.Failure.empty()) << parsed.Failure;
    EXPECT_EQ(parsed.Header("Subject"), c.subject);
    EXPECT_EQ(parsed.FromName, c.name);
    EXPECT_EQ(parsed.Header("Organization"), c.organization);
    // Parsers often decode slightly malformed headers anyway; the defect list shows those too.
    EXPECT_TRUE(parsed.Defects.empty()) << c.subject;
  }
}

TEST(MimeWriter, FromComesFirstWithOneMessageIdAndNoBccHeader) {
  MailMessage m = Basic();
  m.Cc = {"carol@example.com"};
  m.Bcc = {"dave@example.com"};
  // Asks for a receipt, which must go to the sender's own address in Disposition-Notification-To.
  m.ReadReceipt = true;
  const std::string bytes = Write(m);
  EXPECT_TRUE(StartsWith(bytes, "From: \"Alice Smith\" <alice@example.com>\r\n")) << bytes.substr(0, 80);
  ParsedMail parsed = ParseMail(bytes);
  EXPECT_EQ(parsed.Count("Message-ID"), 1);
  EXPECT_EQ(parsed.Header("Message-ID"), "<0123456789ABCDEF@example.com>");
  EXPECT_EQ(parsed.Count("Bcc"), 0);
  EXPECT_EQ(parsed.Count("References"), 0);
  EXPECT_EQ(parsed.Header("Cc"), "carol@example.com");
  EXPECT_EQ(parsed.Header("Disposition-Notification-To"), "\"Alice Smith\" <alice@example.com>");
  // Searches the whole message, not just the headers: a blind recipient's address may not show up
  // anywhere in it.
  EXPECT_EQ(bytes.find("dave@"), std::string::npos);
  // The envelope is the only place that carries the Bcc address, after To and Cc.
  const std::vector<std::string> envelope = EnvelopeRecipients(m);
  EXPECT_EQ(envelope, (std::vector<std::string>{"bob@example.com", "carol@example.com", "dave@example.com"}));
}

TEST(MimeWriter, TheCharsetLabelNamesTheBodysBytes) {
  struct Case {
    std::string text, wanted, label;
  } cases[] = {
      {"Müller", "iso-8859-1", "ISO-8859-1"},
      {"5 €", "iso-8859-1", "utf-8"},  // no euro sign in Latin 1
      {"5 €", "iso-8859-15", "ISO-8859-15"},
      {"Łódź", "iso-8859-2", "ISO-8859-2"},
      {"Łódź", "iso-8859-1", "utf-8"},
      {"plain", "utf-8", "utf-8"},
      {"\xEF\xBB\xBFMüller", "iso-8859-1", "utf-8"},  // a byte-order mark keeps UTF-8
      {"plain", "iso-8859-99", "utf-8"},              // no such set
      {"plain", "", "utf-8"},
      {"plain", "latin1\"; x=\"", "utf-8"},
  };
  for (const Case& c : cases) {
    // The wanted charset holds only if it is known and can express the whole text. An empty name,
    // an unknown one or one with a quote in it falls back to utf-8, so the label is never copied
    // from unchecked input.
    const BodyEncoding encoded = EncodeBodyText(c.text, c.wanted);
    EXPECT_EQ(encoded.Label, c.label) << c.text << " in " << c.wanted;
    MailMessage m = Basic();
    m.Text = c.text;
    m.Charset = c.wanted;
    ParsedMail parsed = ParseMail(Write(m));
    ASSERT_EQ(parsed.Parts.size(), 1u);
    // The label is compared in lower case because the encoder answers "ISO-8859-1" while the
    // parser reports lower-case names.
    EXPECT_EQ(parsed.Parts[0].Charset, ToLower(c.label));
    std::string expected = c.text;
    // The mark is three bytes in UTF-8. It is taken off both the expected and the parsed text, so
    // the comparison does not depend on whether the mark was sent.
    if (StartsWith(expected, "\xEF\xBB\xBF")) expected = expected.substr(3);
    std::string text = ReplacedIgnoreCase(parsed.Parts[0].Text, "\xEF\xBB\xBF", "");
    // The literal is a backslash, r, backslash and n, four visible characters and not two control
    // bytes, which is why four are cut.
    if (text.ends_with("\\r\\n")) text.resize(text.size() - 4);  // the message's closing line end
    EXPECT_EQ(text, expected) << c.text;
  }
}

TEST(MimeWriter, FilePartsKeepTheirBytesAndNames) {
  TempFolder dir;
  std::string binary;
  // As 7 and 256 share no factor, any 256 steps in a row give every byte value once, so NUL, CR
  // and LF all occur. For example, i = 37 gives 259 % 256 = 3.
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i * 7 % 256);
  WriteFile(dir.file("in.pdf"), "%PDF-1.4\n" + binary);
  WriteFile(dir.file("logo file.png"), "\x89PNG" + binary);
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"Invoice.pdf", "Invoice.pdf"},
      {"Rechnung Müller.pdf", "Rechnung Müller.pdf"},
      {"evil\r\nX-Injected: 1.pdf", "evilX-Injected: 1.pdf"},
      {"say \"hi\".pdf", "say \"hi\".pdf"},
  };
  for (const Case& c : cases) {
    MailMessage m = Basic();
    m.Html = true;
    // The cid has to match the content id of the inline image below, which is the file's name
    // without its space.
    m.Text = "<html><body><img src=\"cid:logofile.png\"></body></html>";
    m.Attachments.push_back({dir.file("in.pdf"), c.name, c.name});
    m.InlineImages.push_back({dir.file("logo file.png"), "logofile.png", "logofile.png"});
    const std::string bytes = Write(m);
    // This covers the message's own header block; the name in the attachment's part is checked
    // through the parser further down.
    for (const std::string& line : HeaderLines(bytes)) EXPECT_FALSE(StartsWith(line, "X-Injected")) << line;
    ParsedMail parsed = ParseMail(bytes);
    ASSERT_TRUE(parsed.Failure.empty()) << parsed.Failure;
    // The outer container holds the attachment, the inner one the HTML with its image, so the
    // parts arrive as HTML, image, PDF.
    EXPECT_EQ(parsed.Multiparts, (std::vector<std::string>{"multipart/mixed", "multipart/related"}));
    ASSERT_EQ(parsed.Parts.size(), 3u);
    EXPECT_EQ(parsed.Parts[0].ContentType, "text/html");
    EXPECT_EQ(parsed.Parts[1].ContentId, "<logofile.png>");
    // Equal digests after decoding show that no byte was changed, not even the lone CR and LF
    // bytes in the data.
    EXPECT_EQ(parsed.Parts[1].Md5, Md5Of(ReadFile(dir.file("logo file.png"))));
    EXPECT_EQ(parsed.Parts[2].FileName, c.expected);
    EXPECT_EQ(parsed.Parts[2].ContentType, "application/pdf");
    EXPECT_EQ(parsed.Parts[2].Md5, Md5Of(ReadFile(dir.file("in.pdf"))));
    EXPECT_TRUE(parsed.Defects.empty());
  }
}

TEST(MimeWriter, AMissingFileIsAnError) {
  MailMessage m = Basic();
  m.Attachments.push_back({"/nonexistent/x.pdf", "x.pdf", "x.pdf"});
  std::string out;
  const Outcome written = WriteMimeMessage(m, kStamp, out);
  EXPECT_TRUE(written.failed());
  // The failure has to name the path, so that the reader of the message knows which file was not
  // there.
  EXPECT_NE(written.Failure.find("/nonexistent/x.pdf"), std::string::npos);
}

TEST(MimeWriter, AttachmentMarksLeaveOnlyTheFileName) {
  // The marks (s) and (a) go in either case and wherever they stand in the file name, so
  // "a(s).b(a).c" gives "a.b.c". One in a folder name has no effect on the result.
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/data/report(s).pdf", "report.pdf"},
      {"/data/Report(S).PDF", "Report.PDF"},
      {"/data/offer(a).txt", "offer.txt"},
      {"/data/x(s).dir/plain.pdf", "plain.pdf"},
      {"/data/a(s).b(a).c", "a.b.c"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtraAttachmentName(c.path), c.name) << c.path;
}

TEST(MimeWriter, QuotedPrintableAndBase64RoundTrip) {
  EXPECT_EQ(Base64(""), "");
  // One, two and three input bytes cover the endings with two, one and no padding signs.
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  // One input for several rules: the equals sign is escaped, a space or tab at the end of a line
  // or of the text is written as a code, and the 100 x need a soft break.
  const std::string qp = QuotedPrintable("a=b \r\n" + std::string(100, 'x') + "\nend\t");
  EXPECT_NE(qp.find("a=3Db=20\r\n"), std::string::npos) << qp;
  EXPECT_TRUE(qp.ends_with("end=09")) << qp;
  // The length runs up to the CR LF, so the equals sign of a soft break counts towards the 76.
  for (std::size_t at = 0, end; (end = qp.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 76u);
}

}  // namespace
}  // namespace zorv::test
