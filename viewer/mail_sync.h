// The copy of the user's received mail into the ERP tables and the shared
// folder's XML files, and of the user's address books into the ERP contacts.
#pragma once

#include <string>
#include <vector>

#include "platform/net/curl_session.h"

namespace zorv {

struct MailAccount {
  std::string ImapUrl;     // "imaps://host/INBOX"
  std::string CardDavUrl;  // the address-book home
  std::string User, Password;
  std::string Address;     // the user's own address
  net::TlsOptions Tls;
};

struct MailSyncJob {
  MailAccount Account;
  std::string ConnectionString;  // ADO or ODBC
  std::string SharedFolder;      // <UserPath>/Common/MVT_Mail_Sync
  std::string LastUpdate;        // the stored newest time
  std::string Owner, Computer;   // of the log rows
};

struct MailSyncReport {
  std::vector<std::string> Log;   // the sync log's lines
  std::vector<std::string> Rows;  // code 112 records for the log list
  std::string LastUpdate;         // the text to store (unchanged after a failure)
  std::string Failure;            // shown in an error box; empty when the run went well
};

// One run: mails that arrived since LastUpdate's day and later than it,
// each from a known contact to a known user, once per key.
MailSyncReport SynchroniseMail(const MailSyncJob& job);

struct ContactSyncReport {
  std::vector<std::string> Log;
  std::vector<std::pair<std::string, int>> Containers;  // "Addressbook" first, then each collection
  std::string Failure;
  bool Replaced = false;  // the user's contacts were written
};

// The user's contacts replaced by the cards of every address book; without
// an ERP user for the account's address nothing changes.
ContactSyncReport SynchroniseContacts(const MailAccount& account, const std::string& connectionString);

// The contact's name: given, middle and surname, else the display name,
// else the address.
std::string ContactName(const std::string& given, const std::string& middle, const std::string& surname,
                        const std::string& displayName, const std::string& email);

}  // namespace zorv
