// The viewer's mail copy on a large mailbox against a small one, both on a
// private dovecot and PostgreSQL in this run: 5,000 mails of which 10
// arrived after the stored newest time, against a mailbox holding only
// those 10 (target: under 1.5x). The old mails lie over the four days
// before that time, so its own day holds many of them. Each round syncs
// both into emptied tables and a fresh shared folder; prints the medians
// of seven rounds and their ratio.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "peers/dovecot_peer.h"
#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"
#include "viewer/mail_sync.h"
#include "viewer/mail_sync_names.h"

namespace {

constexpr int kRounds = 7;
constexpr int kOldMails = 4990;
constexpr int kNewMails = 10;

using Clock = std::chrono::steady_clock;
using zorv::bench::Median;

std::string ImapDate(std::time_t when) {
  char text[40];
  std::tm tm{};
  gmtime_r(&when, &tm);
  std::strftime(text, sizeof text, "%d-%b-%Y %H:%M:%S +0000", &tm);
  return text;
}

// A mail of some 2 KB from a known sender; every third new one carries a PDF.
std::string Mail(int n, bool attachment) {
  std::string body;
  for (int line = 0; line < 30; ++line)
    body += "Line " + std::to_string(line) + " of mail " + std::to_string(n) + ", about the order we discussed.\r\n";
  const std::string head = "From: bob@erp.example\r\nTo: ann@x.org\r\nSubject: Order " + std::to_string(n) +
                           "\r\nMessage-ID: <" + std::to_string(n) + "@bench.example>\r\nMIME-Version: 1.0\r\n";
  if (!attachment) return head + "Content-Type: text/plain\r\n\r\n" + body;
  return head + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n" + body +
         "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"order" +
         std::to_string(n) + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b--\r\n";
}

void PrepareTables(zorv::db::Connection& db) {
  for (const char* sql :
       {"CREATE SCHEMA dbo", "CREATE TABLE dbo.OCPR (CardCode varchar(15), CntctCode integer, E_MailL varchar(100))",
        "CREATE TABLE dbo.OCRD (CardCode varchar(15), E_Mail varchar(100))",
        "CREATE TABLE dbo.OUSR (userid smallint, e_mail varchar(100))",
        "CREATE TABLE dbo.MVT_MAIL_SYNC (EntryID varchar(40), UserID integer, CardCode varchar(15), "
        "CntctCode integer, CntctDate varchar(20), Subject text, Body text)",
        "CREATE TABLE dbo.MVT_MAIL_SYNC_ATTACH (EntryID varchar(40), LineNum integer, FileName text)",
        "INSERT INTO dbo.OCPR VALUES ('C100', 7, 'bob@erp.example')", "INSERT INTO dbo.OUSR VALUES (5, 'ann@x.org')"})
    db.execute(sql);
}

}  // namespace

int main() {
  zorv::test::UsePrivateOdbcConfig();
  std::string why;
  auto postgres = zorv::test::PostgresServer::Start(zorv::test::kPostgresPassword, why);
  if (!postgres) {
    std::fprintf(stderr, "no PostgreSQL: %s\n", why.c_str());
    return 1;
  }
  zorv::db::Connection db;
  db.open(postgres->OdbcConnectionString());
  PrepareTables(db);

  zorv::test::DovecotPeer dovecot({{"large", "pw"}, {"small", "pw"}});
  if (!dovecot.failure().empty()) {
    std::fprintf(stderr, "no dovecot: %s\n", dovecot.failure().c_str());
    return 1;
  }
  // The stored newest time: yesterday at 18:00 local time.
  std::time_t now = std::time(nullptr) - 86400;
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 18;
  local.tm_min = local.tm_sec = 0;
  local.tm_isdst = -1;
  const std::time_t lastUpdate = std::mktime(&local);
  std::vector<zorv::test::ImapMail> old, fresh;
  for (int i = 0; i < kOldMails; ++i)
    old.push_back(
        {Mail(i, false), ImapDate(lastUpdate - 4 * 86400 + static_cast<std::time_t>(i) * 4 * 86400 / kOldMails)});
  for (int i = 0; i < kNewMails; ++i)
    fresh.push_back({Mail(kOldMails + i, i % 3 == 0), ImapDate(lastUpdate + 60 * (i + 1))});
  std::vector<zorv::test::ImapMail> all = old;
  all.insert(all.end(), fresh.begin(), fresh.end());
  for (const auto& [user, mails] : {std::pair{"large", &all}, std::pair{"small", &fresh}})
    if (const std::string failed = dovecot.Append(user, "pw", *mails); !failed.empty()) {
      std::fprintf(stderr, "%s\n", failed.c_str());
      return 1;
    }

  auto sync = [&](const std::string& user) {
    db.execute("DELETE FROM dbo.MVT_MAIL_SYNC");
    db.execute("DELETE FROM dbo.MVT_MAIL_SYNC_ATTACH");
    zorv::bench::TempFolder shared;
    zorv::MailSyncJob job;
    job.Account.ImapUrl = dovecot.Url();
    job.Account.User = user;
    job.Account.Password = "pw";
    job.Account.Address = "ann@x.org";
    job.ConnectionString = postgres->AdoConnectionString();
    job.SharedFolder = shared.path.string();
    job.LastUpdate = zorv::DayNumberText(zorv::DayNumberOf(lastUpdate));
    job.Owner = "ann";
    job.Computer = "desk";
    const auto start = Clock::now();
    const zorv::MailSyncReport report = zorv::SynchroniseMail(job);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!report.Failure.empty() || report.Rows.size() != static_cast<std::size_t>(kNewMails))
      std::fprintf(stderr, "%s: %zu rows, %s\n", user.c_str(), report.Rows.size(), report.Failure.c_str());
    return seconds;
  };
  sync("large");  // warms both servers' caches
  sync("small");
  std::vector<double> large, small;
  for (int round = 0; round < kRounds; ++round) {
    // Paired, in turns first and second.
    if (round % 2 == 0) {
      large.push_back(sync("large"));
      small.push_back(sync("small"));
    } else {
      small.push_back(sync("small"));
      large.push_back(sync("large"));
    }
  }
  const double l = Median(large), s = Median(small);
  std::printf("sync of %d mails, %d new: %.3f s   of the %d alone: %.3f s   ratio %.2fx (target < 1.5x)\n",
              kOldMails + kNewMails, kNewMails, l, kNewMails, s, l / s);
  return 0;
}
