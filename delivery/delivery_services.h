// What the core services and the job engine use of the delivery channels.
// Each operation is built in its own file of this folder; until a channel is
// built its operation is declared here only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "delivery/database/business_number.h"
#include "delivery/archive/output_sequence_counters.h"

namespace zorv {

struct MailRequest {
  std::string Overrule;
  std::string PdfFile;
  std::string AttachmentDisplayName;
  std::string AttachmentList;  // CR LF separated
  std::string Recipients;
  std::string Cc;
  std::string Bcc;
  std::string Subject;
  std::string BodyFile;        // HTMLBody
  bool ReadReceipt = false;
  bool DeliveryReceipt = false;
};

// Sends one mail, SMS or voice message over SMTP; false only when an ordinary
// mail failed (after its row 84).
bool SendMailViaSmtp(Runtime& rt, const MailRequest& mail);
// Writes the MAPI hand-over for the client viewer.
void SendMailViaMapiClient(Runtime& rt, const MailRequest& mail);
bool IsSmtpTransport(Runtime& rt);
std::string ExpandIfPercent(Runtime& rt, std::string_view text);
int EndsWith(std::string_view suffix, std::string_view text);
void SendFaxViaWindowsFaxService(Runtime& rt, const std::string& tiffFile, const std::string& company,
                                 const std::string& attention, const std::string& subject,
                                 const std::string& variablesUser);
// Whether the fax queue sends with the device's TSID (queue.ini); throws
// when it cannot be written.
void SetFaxUseDeviceTsid(Runtime& rt, bool use);
// Uploads a local file to an FTP address: empty on success, else the error
// text (a connection failure too). The password never reaches the log.
std::string UploadFtp(Runtime& rt, const std::string& localFile, const std::string& ftpTarget);
void ProcessXmlForm(Runtime& rt, const std::string& outputPath, const std::string& form, const std::string& language,
                    const std::string& pageList, const std::string& text, bool forMail);
bool CreateXmlFromQuery(Runtime& rt, const std::string& documentPath, const std::string& xmlTemplate,
                        const std::string& sqlFile, const std::string& parameters, const std::string& mode);
void RunSqlStep(Runtime& rt, const std::string& documentPath, const std::string& sqlFile,
                const std::string& parameters);
void PrintExtraDocuments(Runtime& rt, const std::string& dataFile, const std::string& templateFile,
                         const std::string& title, const std::string& parameters, const std::string& unused);
void PrintExtraDocumentsWithQuery(Runtime& rt, const std::string& sqlFile, const std::string& templateFile,
                                  const std::string& title, const std::string& parameters, const std::string& unused);
// Renders rich text (an RTF document) into a PDF; throws when no PDF was made.
void RenderRtfToPdf(Runtime& rt, const std::string& rtfText, const std::string& pdfPath);
void LinkDocumentToErpBooking(Runtime& rt, const std::string& documentPath, const std::vector<std::string>& items,
                              const std::string& rest, bool flag);
std::string ExtraPrinterByNumber(Runtime& rt, std::string_view number);
// A print-tool command whose printer is a PDF file destination (a path or an
// FTP address): the PDF is copied or uploaded there and its source deleted.
// False when the command names no such destination or delivery failed.
bool CopyToDestination(Runtime& rt, std::string_view printParameters);
// Mails the administrator an alert for a record with code 84 or 98.
void SendAdminNotification(Runtime& rt, const std::string& address, const std::string& html, int recordCode);
std::string XmlElementLine(std::string_view element, std::string_view value);

}  // namespace zorv
