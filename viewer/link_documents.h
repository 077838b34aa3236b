// Link jobs for the user's accounting package: small text files in the
// user's LinkDocuments folder, each with its document beside it, carried out
// by the viewer's job pump on the user's desktop. Every job becomes a row of
// the log list; a job that failed is kept in LinkDocuments/failed with its
// error text, and no job runs twice.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "viewer/log_intake.h"

namespace zorv {

// One job file: fields separated by ";". Field 1 "0" links to an
// organization, anything else is a document-management link.
struct LinkJob {
  bool Organization = false;
  std::string Connect1, Connect2, Connect3;  // the administration's connect call
  std::string LinkType;                      // a name, or a key of the package's list (3 characters or fewer)
  std::string LinkCode;                      // the record linked to, as written
  std::string DocumentPath;                  // where the document is to be stored
  std::string Subject, Description, Category, Reference;
  int OrganizationNumber = 0;                // the link code as a number (organization links)
};

LinkJob ParseLinkJob(std::string_view text);

// "Linked to Unit4: " and the job's code, description, type, category,
// subject, reference and document path, each trimmed, joined by "/"; a "/"
// at the very end is dropped once.
std::string LinkLogText(const LinkJob& job);

// What makes a link in the accounting package.
class AccountingLinker {
 public:
  virtual ~AccountingLinker() = default;
  // Empty when links can be made here; else why they cannot.
  virtual std::string Unavailable() const = 0;
  // Makes the link; the error text, empty on success.
  virtual std::string LinkDocumentToAccounting(const LinkJob& job) = 0;
};

// The package's automation objects exist only on its own desktop system.
class NoAccountingLinker : public AccountingLinker {
 public:
  std::string Unavailable() const override;
  std::string LinkDocumentToAccounting(const LinkJob&) override { return Unavailable(); }
};

struct LinkDocumentsRun {
  std::string Folder;    // the user's folder
  std::string Owner;     // the account the viewer runs as
  std::string Computer;
  ViewerLog& Log;        // rows (112 linked, 84 failed) and the status
  AccountingLinker& Linker;
  std::set<std::string>& Handled;  // jobs carried out in this run of the viewer
};

// Carries out every "*.txt" of LinkDocuments, in name order; the number of
// jobs carried out.
int ProcessLinkDocuments(const LinkDocumentsRun& run);

}  // namespace zorv
