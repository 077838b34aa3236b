/*
 * Copies newly received mails into the ERP tables, with their attachments and XML files in the
 * shared folder, and replaces a user's ERP contacts with the cards of the address books.
 * SynchroniseMail uses LastUpdate as its cursor: the caller stores the returned text and passes it
 * in again for the next run. The key from SyncKey ties a mail's row to its XML and lets a later
 * run recognise it. Exceptions thrown during the database work are caught and end up in the
 * report's Failure and Log.
 */
#include "viewer/mail_sync.h"

#include <algorithm>
#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "platform/db/connection_string.h"
#include "platform/net/address_books.h"
#include "platform/net/imap_folder.h"
#include "platform/mailbox/mime_message.h"
#include "platform/mailbox/vcard.h"
#include "viewer/erp_mail_tables.h"
#include "viewer/html_to_text.h"
#include "viewer/mail_sync_names.h"
#include "viewer/mail_sync_xml.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// One login serves both the IMAP folder and the address books.
net::TransferOptions Transfer(const MailAccount& account) {
  net::TransferOptions options;
  options.User = account.User;
  options.Password = account.Password;
  options.Tls = account.Tls;
  return options;
}

std::string Dashes() { return "  " + std::string(83, '-'); }

// The mail's text: its text part, else its HTML as text.
std::string BodyText(const mailbox::MimeMessage& message) {
  std::string body = message.Text;
  // A text part of nothing but white space counts as missing, so the HTML is used then.
  if (Trim(body).empty() && !message.Html.empty()) body = DecodeNamedEntities(HtmlToText(message.Html));
  // Line ends as the ERP side's Windows readers expect them.
  ReplaceAllExact(body, "\r\n", "\n");
  // Works because the CR LF pairs were reduced to LF just before; otherwise they would become CR
  // CR LF.
  ReplaceAllExact(body, "\n", "\r\n");
  return body;
}

// Line breaks inside a field become spaces, so a record stays one line. A tab is added only once
// the record holds something, so the first field must not be empty; the caller here passes "112".
std::string Record(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) out += (out.empty() ? "" : "\t") + CrLfToSpace(f);
  return out;
}

// Owns the attachment files of one mail until its row is inserted. If an exception leaves the
// block earlier, the destructor deletes what was written, so no files stay behind without a row.
struct SavedFiles {
  std::vector<std::string> Paths;
  bool keep = false;
  ~SavedFiles() {
    if (keep) return;
    for (const std::string& p : Paths) RemoveFile(p);
  }
};

}  // namespace

MailSyncReport SynchroniseMail(const MailSyncJob& job) {
  MailSyncReport report;
  // Set at once, so that an early return or an exception hands back the old time.
  report.LastUpdate = job.LastUpdate;
  const double lastUpdate = ParseLastUpdate(job.LastUpdate);
  double newest = lastUpdate;
  const std::string attachments = job.SharedFolder + "/Attachments";
  std::error_code ec;
  fs::create_directories(attachments, ec);
  SyncXmlTexts xml;

  net::ImapFolder folder(job.Account.ImapUrl, Transfer(job.Account));
  std::vector<net::ImapArrival> arrivals;
  // Only the mails after the stored time are read; the times compare as
  // local clock times, so a clock change may make an earlier mail count as
  // later: hours before it are read too.
  const std::time_t since = lastUpdate > 0 ? TimeOfDayNumber(lastUpdate) : 0;
  // Three hours are taken off only when a time is stored: 10:00 gives 07:00, while 0 stays 0 and
  // sets no limit.
  const std::time_t after = since > 0 ? since - 3 * 3600 : 0;
  Outcome listed = folder.Open();
  if (!listed.failed()) listed = folder.Arrivals(since, arrivals, after);
  if (listed.failed()) {
    report.Failure = "Cannot read the mail folder: " + listed.Failure;
    report.Log.push_back(report.Failure);
    return report;
  }

  // Declared before the tables that use it, so it is destroyed after them.
  db::Connection connection;
  std::unique_ptr<ErpMailTables> tables;
  try {
    for (const net::ImapArrival& arrival : arrivals) {
      const double received = DayNumberOf(arrival.InternalDate);
      // The wider window also brings mails that earlier runs dealt with; those not later than the
      // stored time are dropped here.
      if (!(received > lastUpdate)) continue;
      std::string bytes;
      mailbox::MimeMessage message;
      // Unlike a mail that cannot be parsed, a failed fetch ends the run, so the stored time does
      // not move past this mail.
      if (Outcome fetched = folder.Fetch(arrival, bytes); fetched.failed())
        throw std::runtime_error("Cannot read a mail: " + fetched.Failure);
      if (!mailbox::ParseMimeMessage(bytes, message)) {
        report.Log.push_back("  A mail (UID " + std::to_string(arrival.Uid) + ") cannot be read: left out.");
        // Counts the mail as dealt with; its bytes would fail to parse again in the next run.
        if (received > newest) newest = received;
        continue;
      }
      const std::string sender = message.From;
      const std::string receiver = message.DeliveredTo.empty() ? job.Account.Address : message.DeliveredTo;
      const std::string date = SyncDateText(arrival.InternalDate);
      report.Log.push_back("Check mail from " + sender + " to " + receiver + " received at " + date + " check > " +
                           (lastUpdate > 0 ? SyncDateText(TimeOfDayNumber(lastUpdate)) : std::string("0")));
      // The database is opened for the first mail that needs it, so a run without new mails does
      // not connect.
      if (!tables) {
        connection.open(db::OdbcConnectionString(job.ConnectionString));
        tables = std::make_unique<ErpMailTables>(connection);
      }
      // A mail without a Message-ID is known by its place in the folder, such as "1700/42". The
      // UID alone would not do, because IMAP keeps UIDs unique only under one UIDVALIDITY.
      const std::string key = SyncKey(!message.MessageId.empty()
                                          ? message.MessageId
                                          : std::to_string(folder.UidValidity()) + "/" + std::to_string(arrival.Uid));
      if (!tables->MailKnown(key)) {
        const std::optional<ErpContact> contact = tables->ContactByEmail(sender);
        const std::string userId = tables->UserIdByEmail(receiver);
        report.Log.push_back(contact ? "  Contact " + sender + " found." : "  Contact " + sender + " not found.");
        report.Log.push_back(!userId.empty() ? "  Userid " + receiver + " found."
                                             : "  UserId " + receiver + " not found.");
        // Both sides must be known. Otherwise the mail is merely logged, yet its time still counts
        // below, so it is not looked at again after a run that went well.
        if (contact && !userId.empty()) {
          ErpMailRow row{key, std::atoll(userId.c_str()), *contact, date, message.Subject, BodyText(message)};
          SavedFiles saved;
          std::vector<SyncXmlAttachment> elements;
          for (const mailbox::MimeAttachment& a : message.Attachments) {
            if (a.Hidden) continue;
            const std::string path = FreeAttachmentPath(attachments, SafeAttachmentName(a.FileName));
            if (!WriteWholeFile(path, a.Bytes)) throw std::runtime_error("Cannot write " + path);
            saved.Paths.push_back(path);
            // Numbers start at 1, because the path was added just before. Hidden attachments were
            // skipped and use up no number.
            elements.push_back({key, static_cast<int>(saved.Paths.size()), path});
          }
          // The files are written first, so the paths given to the row already exist.
          tables->InsertMail(row, saved.Paths);
          // From here on the row refers to the files, so they must stay even if a later step
          // throws.
          saved.keep = true;
          const std::string cntct = std::to_string(contact->CntctCode);
          xml.Add({key, userId, contact->CardCode, cntct, date, message.Subject, row.Body}, elements);
          report.Rows.push_back(Record({"112", SyncDateText(std::time(nullptr)), job.Owner, "MAPI",
                                        date + ":" + sender + "->" + contact->CardCode + "/" + cntct, "",
                                        message.Subject, sender, receiver, job.Computer, "Synchronized"}));
          report.Log.push_back(Dashes());
          report.Log.push_back("  Inserted mail from " + sender + " " + message.Subject + " inserted into MVT_MAIL_SYNC");
          report.Log.push_back(Dashes());
        }
      }
      if (received > newest) newest = received;
    }
    // Reached only when the whole loop went through. Without any time to go by, the old text is
    // kept.
    report.LastUpdate = newest > 0 ? DayNumberText(newest) : job.LastUpdate;
  } catch (const std::exception& e) {
    // LastUpdate stays, so the next run tries again; what was inserted is
    // recognised by its key then, so its XML goes out now.
    report.Failure = e.what();
    report.Log.push_back(report.Failure);
  }
  if (xml.Written) {
    xml.Close();
    if (const Outcome written = AppendSyncXmlFiles(job.SharedFolder, xml); written.failed()) {
      report.Log.push_back(written.Failure);
      // An earlier failure keeps its place in the error box; this one then shows in the log alone.
      if (report.Failure.empty()) report.Failure = written.Failure;
    }
  }
  return report;
}

std::string ContactName(const std::string& given, const std::string& middle, const std::string& surname,
                        const std::string& displayName, const std::string& email) {
  // An empty middle name leaves two spaces, "A  B", which the loop below reduces to "A B".
  std::string name = Trim(Trim(given) + " " + Trim(middle) + " " + Trim(surname));
  while (name.find("  ") != std::string::npos) ReplaceAllExact(name, "  ", " ");
  if (name.empty()) name = Trim(displayName);
  if (name.empty()) name = email;
  return name;
}

// The ERP user is looked up first, so without one the address book server is not asked. The rows
// are gathered completely before the table is touched.
ContactSyncReport SynchroniseContacts(const MailAccount& account, const std::string& connectionString) {
  ContactSyncReport report;
  try {
    db::Connection connection;
    connection.open(db::OdbcConnectionString(connectionString));
    ErpMailTables tables(connection);
    const std::string address = account.Address;
    const std::string userId = Trim(address).empty() ? "" : tables.UserIdByEmail(address);
    if (userId.empty()) {
      report.Log.push_back("No ERP user has the address \"" + address + "\": the contacts are left as they are.");
      return report;
    }
    std::vector<net::AddressBook> books;
    if (Outcome read = net::ReadAddressBooks(account.CardDavUrl, Transfer(account), books); read.failed()) {
      report.Failure = "Cannot read the address books: " + read.Failure;
      report.Log.push_back(report.Failure);
      return report;
    }
    std::vector<ErpContactRow> rows;
    report.Containers.emplace_back("Addressbook", 0);
    for (const net::AddressBook& book : books) {
      report.Containers.emplace_back(book.Name, static_cast<int>(book.Cards.size()));
      // In the order of their UIDs, whatever order the server sends: an
      // unchanged address book keeps its codes from run to run.
      std::vector<std::pair<mailbox::VCard, const std::string*>> cards;
      // The pointers refer to the strings in book.Cards, which must not change while the sorted
      // list is in use.
      for (const std::string& text : book.Cards) cards.emplace_back(mailbox::ParseVCard(text), &text);
      // Stable, so cards with equal or missing UIDs keep the server's order among themselves.
      std::stable_sort(cards.begin(), cards.end(),
                       [](const auto& a, const auto& b) { return a.first.Uid < b.first.Uid; });
      for (const auto& [card, textOf] : cards) {
        const std::string& text = *textOf;
        char counter[16];
        // The number runs on across all books and has at least four digits: the first card of user
        // "7" gets the code "70001".
        std::snprintf(counter, sizeof counter, "%04zu", rows.size() + 1);
        const std::string code = userId + counter;
        // A group card is named by its formatted name, else its address; the name parts are not
        // consulted for it.
        const std::string name =
            card.Group ? (Trim(card.FormattedName).empty() ? card.Email : Trim(card.FormattedName))
                       : ContactName(card.Given, card.Middle, card.Surname, card.FormattedName, card.Email);
        // A card without a UID is keyed by its book's URL and its full text, so equal cards in two
        // books stay apart, but an edited card gets a new key.
        rows.push_back({code, code, SyncKey(card.Uid.empty() ? book.Url + "\n" + text : card.Uid), userId, name,
                        card.Email});
      }
    }
    // A failure to read the books has returned before this point, so the contacts are not replaced
    // from a reading that failed.
    tables.ReplaceContacts(userId, rows);
    report.Replaced = true;
    report.Log.push_back(std::to_string(rows.size()) + " contacts copied for ERP user " + userId + ".");
  } catch (const std::exception& e) {
    report.Failure = e.what();
    report.Log.push_back(report.Failure);
  }
  return report;
}

}  // namespace zorv
