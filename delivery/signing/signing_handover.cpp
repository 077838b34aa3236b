#include "delivery/signing/signing_handover.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "delivery/signing/signed_copy.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr auto kPollInterval = std::chrono::milliseconds(100);

bool FolderExists(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

long long SizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

// A PDF ends with its end-of-file marker (readers look for it in the last
// kilobyte): a file still being written does not.
bool EndsLikePdf(const std::string& path) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return false;
  const std::size_t from = bytes->size() > 1024 ? bytes->size() - 1024 : 0;
  return bytes->find("%%EOF", from) != std::string::npos;
}

// A setting's folder with the owner's variables applied, through the path map.
std::string SettingFolder(const Process& rt, JobState& job, TextSetting setting) {
  const std::string folder = Trim(ApplyVariables(rt, job, rt.settings.text(setting), job.identity.JobOwnerLower));
  return folder.empty() ? std::string() : LocalPath(rt, folder);
}

std::string CopyFailure(const std::string& from, const std::string& to, const std::string& inputFolder) {
  std::string row = "Could not copy file " + from + " to " + to;
  if (!FolderExists(inputFolder)) row += "<BR>Signing Input directory not found: " + inputFolder;
  return row;
}

enum class Wait { Ready, NoFolder, Timeout };

// Waits for the service's signed copy.
Wait WaitForSignedCopy(const std::string& outputFolder, const std::string& outputFile, long long polls) {
  long long lastSize = -1;
  for (long long poll = 0; poll < polls; ++poll) {
    std::this_thread::sleep_for(kPollInterval);
    if (!FolderExists(outputFolder)) return Wait::NoFolder;
    const long long size = SizeOf(outputFile);
    if (size >= 0 && size == lastSize && EndsLikePdf(outputFile)) return Wait::Ready;
    lastSize = size;
  }
  return Wait::Timeout;
}

void ReportFailure(const Process& rt, JobState& job, MailMessage& message, std::vector<std::string> errors,
                   const std::string& subject) {
  const std::string report = SigningErrorReport(rt.brand.DisplayName, errors, message);
  const std::string reportPath = SigningErrorReportPath(rt, job);
  if (WriteWholeFile(reportPath, report))
    message.Attachments.push_back(
        {reportPath, std::string(names::SigningErrorReportName), std::string(names::SigningErrorReportName)});
  for (std::string lines = report; !lines.empty();) {
    std::string line = SplitFirst(lines, "\n");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    WriteLog(rt, "Error: " + line, LogDetail);
  }
  ReturnUnsignedMailToSender(rt, job, message, subject);
}

}  // namespace

void ReturnUnsignedMailToSender(const Process& rt, JobState& job, MailMessage& message, const std::string& subject) {
  const std::string owner =
      Trim(GetUserField(rt.users, job.identity.JobOwnerLower, job.identity.VariablesOwner, "emailaddress"));
  WriteLog(rt, "E-Mail address " + (message.To.empty() ? std::string() : message.To.front()) +
                   " overruled by sending e-mail address " + owner + ", CC and BCC lists cleared",
           LogDetail);
  message.To.clear();
  message.Cc.clear();
  message.Bcc.clear();
  if (!owner.empty()) message.To.push_back(owner);
  message.Subject = "Error: PDF not signed - " + subject;
}

std::string SigningExchangeName(std::string_view signingType, std::string_view port) {
  const std::string type(signingType);
  const long long number = IsInteger(Trim(type)) ? ToIntDef(Trim(type), 0) : 0;
  return ConfinedComponent(type + "_" + std::string(port) + "_" + std::to_string(number));
}

std::string SigningErrorReportPath(const Process& rt, const JobState& job) {
  return JoinPath(job.folders.PortTempFolder, names::SigningErrorReportName);
}

std::string SigningErrorReport(std::string_view brandName, const std::vector<std::string>& errors,
                               const MailMessage& message) {
  std::string html = "<HTML><HEAD><BASEFONT FACE=\"ARIAL\" SIZE=2></HEAD><BODY>" + EscapeXmlText(brandName) +
                     " could not sign the following PDF:<br><br><TABLE BORDER=1 style=\"border-collapse: collapse\" "
                     "bordercolor=\"#111111\" CELLPADDING=4 CELLSPACING=0>\r\n";
  html += "<TR><TD BGCOLOR=#E00000><FONT SIZE=\"2\" COLOR=\"WHITE\"><B>Item</TD><TD BGCOLOR=#E00000><FONT SIZE=\"2\" "
          "COLOR=\"WHITE\"><B>Description</TD></TR>\r\n";
  for (const std::string& error : errors) {
    // The one line break the report itself puts into a row stays markup.
    std::string text = EscapeXmlText(error);
    ReplaceAllExact(text, "&lt;BR&gt;", "<BR>");
    html += "<tr><td valign=\"top\" align=\"right\"><font size=1>Error</td><td><font size=1>" + text + "</td></tr>";
  }
  const auto addressRow = [&html](const char* label, const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    std::string joined;
    for (const std::string& entry : entries) joined += (joined.empty() ? "" : "<br>") + EscapeXmlText(entry);
    html += std::string("<tr><td valign=\"top\" align=right><font size=1>") + label + "</td><td><font size=1>" +
            joined + "</td></tr>";
  };
  addressRow("Mail&nbsp;to", message.To);
  addressRow("CC&nbsp;to", message.Cc);
  addressRow("BCC&nbsp;to", message.Bcc);
  return html + "</BODY></HTML>";
}

void SignPdfByFolders(const Process& rt, JobState& job, MailMessage& message, const std::string& pdfPath,
                      const std::string& signingType, const std::string& subject) {
  const std::string base = pdfPath.size() >= 4 ? pdfPath.substr(0, pdfPath.size() - 4) : pdfPath;
  const std::string pdf = base + ".pdf";
  std::vector<std::string> errors;
  std::string outputFile;
  if (!FileExists(pdf)) {
    errors.push_back(pdf + " does not exist!");
  } else {
    const std::string inputFolder = SettingFolder(rt, job, S::SigningInput_Text);
    const std::string outputFolder = SettingFolder(rt, job, S::SigningOutput_Text);
    const std::string name = SigningExchangeName(signingType, job.identity.JobPort);
    const std::string inputFile = JoinPath(inputFolder, name + ".pdf");
    outputFile = JoinPath(outputFolder, name + ".pdf");
    RemoveFile(outputFile);
    WriteLog(rt, "Signing: ", LogDebug2);
    WriteLog(rt, "  Filename In: " + inputFile, LogDebug2);
    WriteLog(rt, "  Filename Out: " + outputFile, LogDebug2);
    WriteLog(rt, "  File to Sign: " + pdf, LogDebug2);

    if (FileExists(base + ".xml") &&
        (!FolderExists(inputFolder) || !CopyFileOver(base + ".xml", JoinPath(inputFolder, name + ".xml"))))
      errors.push_back(CopyFailure(base + ".xml", JoinPath(inputFolder, name + ".xml"), inputFolder));
    if (!FolderExists(inputFolder) || !CopyFileOver(pdf, inputFile))
      errors.push_back(CopyFailure(pdf, inputFile, inputFolder));

    if (errors.empty()) {
      const long long polls = rt.settings.value(S::SignTimeout_Value, 30) * 10;
      switch (WaitForSignedCopy(outputFolder, outputFile, polls)) {
        case Wait::NoFolder: errors.push_back("Signing Output directory not found: " + outputFolder); break;
        case Wait::Timeout: errors.push_back("Timeout on receiving signed PDF file: " + outputFile); break;
        case Wait::Ready: {
          const std::optional<std::string> signedPdf = ReadWholeFile(outputFile);
          if (!signedPdf || !WriteWholeFile(pdf, *signedPdf))
            errors.push_back("Could not copy file " + outputFile + " to " + pdf);
          break;
        }
      }
    }
  }

  if (!errors.empty()) {
    ReportFailure(rt, job, message, std::move(errors), subject);
  } else {
    WriteLog(rt, "  File signed: " + pdf, LogDebug2);
    CopySignedPdfToSecondPath(rt, job, pdf, ">" + subject, "");
  }
  if (!outputFile.empty()) RemoveFile(outputFile);
}

}  // namespace zorv
