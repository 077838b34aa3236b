// The faxes the mail server has, or may have, accepted and whose queue
// entry has not gone yet: one job a line in zorvtempfax/mailed.txt. Every
// change replaces the file whole and flushes it and its folder to disk, so a
// gateway killed at any point after a fax was handed over never mails it
// again after its restart.
#pragma once

#include <set>
#include <string>

#include "platform/faxqueue/fax_job.h"

namespace zorv::faxgateway {

class MailedFaxList {
 public:
  // Reads the list kept in `path`; none there is an empty list.
  explicit MailedFaxList(std::string path);

  bool Contains(const faxqueue::FaxJob& job) const;
  // Adds the job, then writes the list; false when it could not be written
  // (the job still counts as mailed while this gateway runs).
  bool Add(const faxqueue::FaxJob& job);
  // Drops the job, then writes the list; false when it could not be written.
  bool Remove(const faxqueue::FaxJob& job);

 private:
  bool Write() const;

  std::string path_;
  std::set<std::string> entries_;
};

}  // namespace zorv::faxgateway
