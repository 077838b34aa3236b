// The gateway's poll: every due fax of the queue, priority 2 first, then 1
// and 0, each in queue order, is mailed to the mail-to-fax service and
// taken off the queue. A fax that cannot be mailed is logged and stays
// queued for the next poll; the faxes after it still go. A fax is recorded
// as mailed on disk the moment its whole message has gone to the server, and
// is never mailed again from then on: not when it cannot be taken off the
// queue, nor after a gateway killed before that is started again. Only a
// server that refuses the message gives it back to the next poll; one that
// never answers it leaves it counted as mailed (mailing a fax twice is the
// fault the record exists to prevent), with a row saying so.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "faxgateway/gateway_settings.h"
#include "faxgateway/mailed_fax_list.h"
#include "platform/faxqueue/fax_queue.h"

namespace zorv::faxgateway {

// The queue as the gateway uses it (tests put failures in).
struct GatewayQueue {
  std::function<std::vector<faxqueue::FaxJob>()> List;
  std::function<faxqueue::QueueConfiguration()> Configuration;
  std::function<Outcome(const std::string& id, const std::string& target)> CopyTiff;
  std::function<Outcome(const std::string& id)> Cancel;
};
GatewayQueue FolderQueue(const std::string& queueFolder);

// Where the gateway reports: log rows (icon 55 a mailed fax, 84 a failure)
// and the status text.
struct GatewayReport {
  std::function<void(int icon, const std::string& text)> LogLine;
  std::function<void(const std::string& text)> Status;
};

class FaxGateway {
 public:
  // `programFolder` holds zorvtempfax (the working copy of the fax) and the
  // list of faxes mailed but not yet taken off the queue.
  FaxGateway(std::string programFolder, GatewaySettings settings, GatewayQueue queue, GatewayReport report,
             std::function<faxqueue::Clock::time_point()> now);

  // Settings changed on disk take effect from the next poll.
  void UseSettings(GatewaySettings settings) { settings_ = std::move(settings); }

  // One poll; the number of faxes mailed.
  int ForwardQueuedFaxes();

 private:
  enum class Forwarded { Mailed, NotSent, InDoubt };
  // NotSent (with `error`): the server does not have the fax. InDoubt (with
  // `error`): it has all of it but gave no answer.
  Forwarded ForwardFax(const faxqueue::FaxJob& job, std::string& error);
  void TakeOffQueue(const faxqueue::FaxJob& job);

  std::string programFolder_;
  GatewaySettings settings_;
  GatewayQueue queue_;
  GatewayReport report_;
  std::function<faxqueue::Clock::time_point()> now_;
  MailedFaxList mailed_;
  std::set<std::string> stuck_;  // mailed, and their queue entry would not go
};

}  // namespace zorv::faxgateway
