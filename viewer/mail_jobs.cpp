/*
 * Carries out the mails that jobs left as folders, one folder per call of ProcessMailJobs. The
 * hand-over text is parsed into a MapiMailJob, ChooseMailRoute picks the way out, and the mail is
 * then either sent by SMTP or opened as a draft on the desktop. Both ways answer with an error
 * text, and an empty one means success: the folder is then removed, otherwise it is renamed and
 * the text shown. ViewerSmtpAccount is the common test for a usable account, shared by the route
 * choice, the sending and the logon test. Attachments of opened drafts outlive the job and are
 * cleared separately by RemoveComposedMailFolders.
 */
#include "viewer/mail_jobs.h"

#include <algorithm>
#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"
#include "delivery/mail/mime_writer.h"
#include "delivery/mail/smtp_login_check.h"
#include "platform/desktop/mail_composer.h"
#include "viewer/html_to_text.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The entry of `folder` named `name` in any letter case; empty when none.
std::string FindEntry(const std::string& folder, std::string_view name) {
  // The exact name is tried first, so the folder is listed only when the letter case differs. A
  // folder that cannot be opened gives an empty listing and so an empty result.
  std::error_code ec;
  if (fs::exists(JoinPath(folder, name), ec)) return JoinPath(folder, name);
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (EqualsIgnoreCase(entry.path().filename().string(), name)) return entry.path().string();
  return {};
}

// A file a job names: a plain file directly in its folder, never a path
// out of it. Empty when it is not there.
std::string JobFile(const std::string& folder, const std::string& line) {
  // Both kinds of separator are refused, so "sub/a.pdf" and "..\a.pdf" give an empty result just
  // as a missing file does.
  const std::string name = Trim(line);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos)
    return {};
  const std::string path = JoinPath(folder, name);
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link is not a regular file here and counts as
  // not there.
  return fs::is_regular_file(fs::symlink_status(path, ec)) ? path : std::string();
}

// Empty lines inside the text are kept, because a mail body needs them. A final line end adds no
// extra line: "a\r\nb" and "a\r\nb\r\n" both give "a" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A rich-text body as plain text (AbiWord); the text itself when it cannot.
std::string RtfToText(const std::string& folder, const std::string& rtf) {
  const std::string in = JoinPath(folder, "body.viewer.rtf"), out = JoinPath(folder, "body.viewer.txt");
  if (!WriteWholeFile(in, rtf)) return rtf;
  ProcessRequest request;
  request.Arguments = {"abiword", "--to=txt", "-o", out, in};
  request.WorkingFolder = folder;
  // The mail cannot go on before the text is there, so the wait for the converter is bounded.
  request.Timeout = std::chrono::minutes(1);
  const ProcessResult run = RunProcess(request);
  // The output counts only after exit code 0. A failed run and an unreadable output both leave the
  // optional empty, which makes the function fall back to the rich text.
  std::optional<std::string> text = run.ExitCode == 0 ? ReadWholeFile(out) : std::nullopt;
  std::error_code ec;
  fs::remove(in, ec);
  fs::remove(out, ec);
  return text ? *text : rtf;
}

// The draft takes plain text, so HTML is flattened here, whereas SendThroughAccount passes HTML on
// as it is.
std::string PlainBody(const std::string& folder, const MapiMailJob& job) {
  switch (job.Kind) {
    case MapiMailJob::BodyKind::Html: return HtmlToText(job.Body);
    case MapiMailJob::BodyKind::Rtf: return RtfToText(folder, job.Body);
    case MapiMailJob::BodyKind::Text: break;
  }
  return job.Body;
}

// The mail in the user's mail program. The composer reads the attachments
// when the user sends, so they move to "Temporary Documents/<job folder>".
std::string OpenInMailProgram(ViewerSession& session, const std::string& folder, const MapiMailJob& job) {
  MailDraft draft;
  draft.To = MailableAddresses(job.To);
  draft.Cc = MailableAddresses(job.Cc);
  draft.Bcc = MailableAddresses(job.Bcc);
  draft.Subject = job.Subject;
  draft.Body = PlainBody(folder, job);
  // The folder keeps the job folder's name, whose 13 characters with five leading digits are the
  // pattern RemoveComposedMailFolders later looks for.
  const std::string kept =
      JoinPath(JoinPath(session.Folder, names::TemporaryDocuments), fs::path(folder).filename().string());
  std::vector<std::pair<std::string, std::string>> moved;  // from, to
  std::error_code ec;
  for (const std::string& line : job.Attachments) {
    const std::string file = JobFile(folder, line);
    if (file.empty()) continue;
    fs::create_directories(kept, ec);
    const std::string to = JoinPath(kept, fs::path(file).filename().string());
    // A failed create_directories is not tested on its own: the rename into the missing folder
    // then fails as well and supplies the reason.
    fs::rename(file, to, ec);
    if (ec) return "Cannot move " + file + " to " + kept + ": " + ec.message();
    moved.emplace_back(file, to);
    draft.Attachments.push_back(to);
  }
  // The draft names the files at their new place, so the moves have to be finished before this
  // call. A returned text means no mail was opened, and the moves are undone.
  std::string error = session.shell.ComposeMail(draft);
  if (!error.empty()) {
    // The job keeps its files for another try.
    for (const auto& [from, to] : moved) fs::rename(to, from, ec);
    fs::remove_all(kept, ec);
  }
  return error;
}

// Builds the message from the job, writes it out as MIME bytes and hands those to the SMTP server.
// Each early return gives the reason as text, which makes ProcessMailJobs keep the folder.
std::string SendThroughAccount(ViewerSession& session, const std::string& folder, const MapiMailJob& job) {
  SmtpAccount account;
  std::string from;
  if (!ViewerSmtpAccount(session.rt.settings, account, from)) return "No mail account";
  MailMessage message;
  message.From.Address = from;
  message.To = MailableAddresses(job.To);
  message.Cc = MailableAddresses(job.Cc);
  message.Bcc = MailableAddresses(job.Bcc);
  message.Subject = job.Subject;
  message.Html = job.Kind == MapiMailJob::BodyKind::Html;
  // HTML stays markup because message.Html is set along with it; rich text is converted, since the
  // message knows just HTML or text.
  message.Text = job.Kind == MapiMailJob::BodyKind::Rtf ? RtfToText(folder, job.Body) : job.Body;
  message.ReadReceipt = job.ReadReceipt;
  // The two scales run in opposite directions: importance 2 (high) becomes priority 1, 1 (normal)
  // becomes 2, and 0 (low) becomes 3.
  message.Priority = job.Importance >= 2 ? 1 : job.Importance <= 0 ? 3 : 2;
  for (const std::string& line : job.Attachments)
    if (const std::string file = JobFile(folder, line); !file.empty()) {
      const std::string name = fs::path(file).filename().string();
      message.Attachments.push_back({file, name, name});
    }
  if (message.Html)
    for (const std::string& line : job.Embedded)
      if (const std::string file = JobFile(folder, line); !file.empty()) {
        // The quotes are part of the search, so src="logo.png" becomes src="cid:logo.png" while
        // the same name in running text stays untouched.
        const std::string name = fs::path(file).filename().string();
        // The hand-over names the picture where the body showed it.
        ReplaceAllExact(message.Text, "\"" + name + "\"", "\"cid:" + name + "\"");
        // The picture is added under the same bare name that the cid: references now carry; the
        // two must stay alike for the body to find it.
        message.InlineImages.push_back({file, name, name});
      }
  // Checked before anything is written or connected: a job whose lists hold no mailable address
  // ends here.
  const std::vector<std::string> recipients = EnvelopeRecipients(message);
  if (recipients.empty()) return "No recipient";
  std::string bytes;
  if (Outcome written = WriteMimeMessage(message, NewMimeStamp(message), bytes); written.failed()) return written.Failure;
  return SendSmtpMessage(account, from, recipients, bytes);
}

// A job that failed keeps its folder beside the waiting ones, out of the
// next pumps' way.
void SetAside(const std::string& folder) {
  // The suffix makes the name longer than 13 characters, so IsMailJobFolder no longer accepts the
  // folder. Earlier failures of the same name are not overwritten: the names tried are ".failed",
  // ".failed2", ".failed3" and so on.
  std::error_code ec;
  std::string target = folder + ".failed";
  for (int n = 2; fs::exists(target, ec); ++n) target = folder + ".failed" + std::to_string(n);
  fs::rename(folder, target, ec);
}

}  // namespace

// A keyword counts only when it is the whole line in exactly this spelling. Any other line belongs
// to the section opened last, and lines before the first section are dropped.
MapiMailJob ReadMapiMail(const std::string& text) {
  enum class Section { None, To, Cc, Bcc, Subject, Attach, Embed, Body };
  MapiMailJob job;
  Section section = Section::None;
  bool html = false, rtf = false;
  std::vector<std::string> cc, bcc;
  for (const std::string& line : SplitLines(text)) {
    if (line == "[too]") section = Section::To;
    else if (line == "[cc]") section = Section::Cc;
    else if (line == "[bcc]") section = Section::Bcc;
    else if (line == "[subject]") section = Section::Subject;
    else if (line == "[attach]") section = Section::Attach;
    else if (line == "[embed]") section = Section::Embed;
    else if (line == "[html]") section = Section::Body, html = true;
    else if (line == "[rtf]") section = Section::Body, rtf = true;
    else if (line == "[text]") section = Section::Body;
    // Flags leave the open section open.
    else if (line == "[readreceipt]") job.ReadReceipt = true;
    else if (line == "[deliveryreceipt]") job.DeliveryReceipt = true;
    else if (line == "[high]") job.Importance = 2;
    else if (line == "[normal]") job.Importance = 1;
    else if (line == "[low]") job.Importance = 0;
    else if (line == "[send]") job.Send = true;
    else if (line == "[store]") {
    } else {
      // The empty branch for [store] swallows that keyword, so it does not land in the open
      // section as content.
      switch (section) {
        case Section::None: break;
        case Section::To: job.To = line; break;
        case Section::Cc: cc.push_back(line); break;
        case Section::Bcc: bcc.push_back(line); break;
        case Section::Subject: job.Subject = line; break;
        case Section::Attach:
          // Blank lines are skipped, but the line is stored untrimmed; JobFile trims it when the
          // file is looked up.
          if (!Trim(line).empty()) job.Attachments.push_back(line);
          break;
        case Section::Embed:
          if (!Trim(line).empty()) job.Embedded.push_back(line);
          break;
        // SplitLines took the line ends off, so a body that came with bare line feeds leaves here
        // with CR LF throughout.
        case Section::Body: job.Body += line + "\r\n"; break;
      }
    }
  }
  // Every part but the first gets a ';' in front, so "a" and "b" give "a;b". An empty first line
  // gives ";b", and MailableAddresses later drops the empty piece.
  auto join = [](const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() && &part == &parts.front() ? "" : ";") + part;
    return text;
  };
  job.Cc = join(cc);
  job.Bcc = join(bcc);
  // Should the file hold more than one body keyword, HTML wins over rich text and rich text over
  // plain.
  job.Kind = html ? MapiMailJob::BodyKind::Html : rtf ? MapiMailJob::BodyKind::Rtf : MapiMailJob::BodyKind::Text;
  return job;
}

std::vector<std::string> MailableAddresses(const std::string& list) {
  std::vector<std::string> addresses;
  std::size_t start = 0;
  // The bound includes list.size(), so the empty piece after a final ';' is visited too and
  // dropped: "a;" is read as "a" and "". After the last piece start becomes size + 1, which ends
  // the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string part = Trim(list.substr(start, end - start));
    // Only addresses: nothing else can pass for an option or a command.
    if (!part.empty() && IsEmailAddress(part) && !EqualsIgnoreCase(part, kAskToPlaceholderAddress))
      addresses.push_back(part);
    start = end + 1;
  }
  return addresses;
}

// The name is tested before the disk is touched, which also sorts out the folders that SetAside
// renamed.
bool IsMailJobFolder(const std::string& folder) {
  const std::string name = fs::path(folder).filename().string();
  if (name.size() != 13) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  std::error_code ec;
  // The status is that of the entry itself, so a link to a folder is refused.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
  const std::string file = FindEntry(folder, names::MapiMailFileName);
  return !file.empty() && fs::is_regular_file(file, ec);
}

MailRoute ChooseMailRoute(const MapiMailJob& job, const Settings& settings) {
  // No shared Outbox here: placing in the Outbox sends as well.
  const long long place = settings.value(S::PlaceNewEmail_ItemIndex, 1);
  // Values 0 and 2 send, as [send] does. An unset value reads as 1, which leaves the mail to the
  // mail program unless the job itself asks for sending.
  const bool send = job.Send || place == 0 || place == 2;
  SmtpAccount account;
  std::string from;
  // The account is filled just to learn whether there is one. A mail to be sent without an account
  // still opens in the mail program.
  return send && ViewerSmtpAccount(settings, account, from) ? MailRoute::OwnAccount : MailRoute::MailProgram;
}

bool ViewerSmtpAccount(const Settings& settings, SmtpAccount& account, std::string& from) {
  from = Trim(settings.text(S::MailAddress_Text));
  std::string server = Trim(settings.text(S::SMTPServer_Text));
  if (from.empty() || server.empty()) return false;
  bool implicitTls = false;
  if (StartsWithIgnoreCase(server, "smtps://")) {
    implicitTls = true;
    server.erase(0, 8);
  } else if (StartsWithIgnoreCase(server, "smtp://")) {
    server.erase(0, 7);
  }
  if (const std::size_t slash = server.find('/'); slash != std::string::npos) server.erase(slash);
  // The port when the setting names none: 465 for TLS from the first byte, 587 for mail
  // submission.
  int port = implicitTls ? 465 : 587;
  // host, host:port, [v6] or [v6]:port
  const std::size_t bracket = server.find(']');
  const std::size_t colon = server.rfind(':');
  // A colon starts a port only after a closing bracket or when it is the sole colon. "[::1]:25"
  // has port 25, while a bare "::1" is all host.
  const bool hasPort = colon != std::string::npos &&
                       (bracket != std::string::npos ? colon > bracket : server.find(':') == colon);
  if (hasPort) {
    port = static_cast<int>(ToIntDef(server.substr(colon + 1), port));
    server.erase(colon);
  }
  // Takes the brackets off after the port is gone, so "[::1]" becomes "::1".
  if (server.size() > 2 && server.front() == '[' && server.back() == ']') server = server.substr(1, server.size() - 2);
  account.Host = server;
  account.Port = port;
  account.Profile = implicitTls ? SmtpProfile::ImplicitTls : SmtpProfile::StartTlsWhenOffered;
  const std::string user = Trim(settings.text(S::MailUser_Text));
  // Without a user name of its own the account logs in with the mail address.
  account.User = user.empty() ? from : user;
  account.Password = settings.text(S::MailPassword_Text);
  account.Limits.Connect = std::chrono::seconds(20);
  account.Limits.Overall = std::chrono::minutes(2);
  return !account.Host.empty();
}

// True means that a job was taken up, even if it failed, so a caller can ask again for the next
// one.
bool ProcessMailJobs(ViewerSession& session) {
  const std::string mapiMail = FindEntry(session.Folder, names::MapiMail);
  if (mapiMail.empty()) return false;
  std::vector<std::string> folders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(mapiMail, ec))
    if (IsMailJobFolder(entry.path().string())) folders.push_back(entry.path().string());
  if (folders.empty()) return false;
  // A directory listing comes in no set order; sorting makes the lowest name, which starts with
  // five digits, go first.
  std::sort(folders.begin(), folders.end());
  const std::string folder = folders.front();
  const std::optional<std::string> text = ReadWholeFile(FindEntry(folder, names::MapiMailFileName));
  std::string error;
  if (!text) {
    error = "Cannot read the mail in " + folder;
  } else {
    const MapiMailJob job = ReadMapiMail(*text);
    error = ChooseMailRoute(job, session.rt.settings) == MailRoute::OwnAccount
                ? SendThroughAccount(session, folder, job)
                : OpenInMailProgram(session, folder, job);
  }
  if (error.empty()) {
    // Attachments of an opened draft have already been moved out, so removing the folder does not
    // take them from the mail program.
    fs::remove_all(folder, ec);
  } else {
    // Kept: it may be the last copy of a mail the job could not deliver.
    SetAside(folder);
    // The folder is renamed before the message is shown, so the job has left the waiting ones by
    // the time the user reads it.
    session.prompter.Inform(PromptKind::Error, error);
  }
  return true;
}

void RemoveComposedMailFolders(const std::string& userFolder) {
  const std::string temporary = JoinPath(userFolder, names::TemporaryDocuments);
  std::error_code ec;
  // The folders are collected first and removed after the loop, because removing entries during a
  // directory iteration may or may not affect what it still returns.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(temporary, ec)) {
    const std::string name = entry.path().filename().string();
    // The length test also makes the look at the first five characters valid. is_directory follows
    // links, hence the separate test that leaves linked folders alone.
    if (name.size() != 13 || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    if (std::all_of(name.begin(), name.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
      folders.push_back(entry.path());
  }
  for (const fs::path& folder : folders) fs::remove_all(folder, ec);
}

// With an account the login is really tried. Without one, a default mail program on the desktop is
// enough for the success message, and no login takes place.
void LogonClick(ViewerSession& session) {
  SmtpAccount account;
  std::string from, error;
  if (ViewerSmtpAccount(session.rt.settings, account, from)) error = CheckSmtpLogin(account);
  else if (DefaultMailProgram().empty()) error = "No mail account is set up, and the desktop has no mail program.";
  if (error.empty()) session.prompter.Inform(PromptKind::Info, "Logon successful!");
  else session.prompter.Inform(PromptKind::Error, "Failed to logon.\r\n\r\n" + error);
}

}  // namespace zorv
