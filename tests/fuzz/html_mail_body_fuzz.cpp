// Fuzz target of mail bodies and headers: body text as a document could
// make it (references, includes, pictures) and header values. Properties: a
// body only carries files from its template's folder, and header values
// never start a header line of their own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/files/path_rules.h"
#include "delivery/mail/html_mail_body.h"
#include "delivery/mail/mime_writer.h"
#include "fuzz_support.h"

namespace {

// <work>/tmpl/body.htm with a picture and a text beside it, a secret above.
const std::string& TemplateFolder() {
  static const std::string folder = [] {
    const std::string path = zorv::fuzz::WorkFolder() + "/tmpl";
    std::filesystem::create_directories(path + "/sub");
    std::ofstream(path + "/Logo.png") << "png";
    std::ofstream(path + "/My Pic.png") << "png";
    std::ofstream(path + "/part.txt") << "part";
    std::ofstream(zorv::fuzz::WorkFolder() + "/secret.txt") << "secret";
    return path;
  }();
  return folder;
}

}  // namespace

zorv::fuzz::Seeds zorv::fuzz::TargetSeeds() {
  return {
      {"refs.txt", "<img src=\"Logo.png\"><img SRC='My%20Pic.png'><a href=page.htm>x</a>"
                   "<div style=\"background:url(../secret.txt)\">\x1fSubject\x1f" "Alice"},
      {"includes.txt", "<include>part.txt</include><INCLUDE>../secret.txt</include><include>"},
      {"header.txt", "body\x1fHi\r\nBcc: eve@example.org\x1f" "Eve\r\nTo: x@y"},
      {"cid.txt", "<img src=\"" + TemplateFolder() + "/Logo.png\"><img src=(" + TemplateFolder() + "/part.txt)"},
  };
}

// Body, subject and sender name separated by 0x1F.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = zorv::fuzz::SplitInput(zorv::fuzz::AsText(data, size), '\x1f', 3);
  const std::string folder = TemplateFolder();
  const zorv::MailFileGate gate = [&folder](const std::string& path) { return zorv::IsInsideFolder(folder, path); };
  zorv::MailMessage message;
  message.From = {parts.size() > 2 ? parts[2] : "", "alice@example.com"};
  message.To = {"bob@example.com"};
  message.Subject = parts.size() > 1 ? parts[1] : "";
  message.Html = true;
  std::string body = zorv::ApplyIncludes(parts[0], folder, gate);
  for (const char* attribute : {"src=", "href=", "background=", "value=", ":url"})
    body = zorv::MakeBodyUrlsAbsolute(body, folder + "/body.htm", attribute);
  message.Text = body;
  for (const char* attribute : {"url", "src=", "href=", "value=", "background="})
    zorv::EmbedImagesSmtp(message, attribute, gate);
  for (const zorv::MailFile& image : message.InlineImages)
    zorv::fuzz::Check(zorv::IsInsideFolder(folder, image.Path), "a picture from outside the template's folder");

  std::string out;
  if (zorv::WriteMimeMessage(message, {"date", "id@example.com", "=_b"}, out).failed()) return 0;
  const std::string head = out.substr(0, out.find("\r\n\r\n") + 2);
  int subjects = 0;
  for (std::size_t at = 0, end; (end = head.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = head.substr(at, end - at);
    subjects += line.rfind("Subject:", 0) == 0 ? 1 : 0;
    zorv::fuzz::Check(line.rfind("Bcc:", 0) != 0 && line.rfind("To: x", 0) != 0, "a header made by a value");
  }
  zorv::fuzz::Check(subjects == 1, "not one Subject line");
  return 0;
}
