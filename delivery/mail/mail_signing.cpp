#include "delivery/mail/mail_signing.h"

#include "common/files/whole_file.h"
#include "delivery/signing/document_signing.h"
#include "delivery/mail/embedded_attachments.h"
#include "delivery/signing/signing_settings.h"

namespace zorv {

std::string MailEmbedList(const Process& rt, const std::string& pdfFile, const std::string& baseName,
                          const std::string& mp3Name) {
  if (pdfFile.size() <= 4) return {};
  const std::string pdfBase = pdfFile.substr(0, pdfFile.size() - 4);
  struct Companion {
    BoolSetting button;
    const char* extension;
    const char* label;
  };
  const Companion companions[] = {{S::XMLBtn_Down, ".xml", " (XML)"}, {S::XLSBtn_Down, ".xls", " (XLS)"},
                                  {S::XLTBtn_Down, ".xlt", " (XLT)"}, {S::TXTBtn_Down, ".txt", " (TXT)"},
                                  {S::TIFBtn_Down, ".tif", " (TIF)"}, {S::MP3Btn_Down, ".mp3", " (MP3)"}};
  std::vector<EmbeddedAttachment> list;
  for (const Companion& c : companions) {
    const std::string file = pdfBase + c.extension;
    if (!rt.settings.checked(c.button) || !FileExists(file)) continue;
    const std::string name = std::string_view(c.extension) == ".mp3" && !mp3Name.empty() ? mp3Name : baseName;
    list.push_back({file, name + c.extension, name + c.label});
  }
  return EmbeddedAttachmentList(list);
}

void SignMailDocuments(const Process& rt, JobState& job, const std::string& pdfFile, const std::string& baseName,
                       const std::string& mp3Name, const std::string& subject, std::string_view emailAddress) {
  const SigningChoice signing = FormSigningChoice(rt);
  const std::string embed = signing.EmbedAttachments ? MailEmbedList(rt, pdfFile, baseName, mp3Name) : std::string();
  const std::string xml = pdfFile.size() > 4 ? pdfFile.substr(0, pdfFile.size() - 4) + ".xml" : std::string();
  if (signing.SignXml && !xml.empty() && FileExists(xml)) SignXmlFile(rt, job, xml, emailAddress);
  if (signing.SignPdf) SignPdfFile(rt, job, pdfFile, embed, subject, emailAddress);
}

}  // namespace zorv
