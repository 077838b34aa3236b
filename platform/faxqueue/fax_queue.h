// The system's own fax queue (zorvfaxqueue/): one folder per queued fax,
// named by a number drawn from a locked counter, holding job.ini and
// fax.tif. A job is written under a temporary name and renamed when whole,
// so a reader sees a job completely or not at all, and the listing order is
// the submit order. Cancelling renames the folder away before removing it.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"
#include "platform/faxqueue/fax_job.h"

namespace zorv::faxqueue {

// The queue's own settings, queue.ini ([Configuration]).
struct QueueConfiguration {
  std::string DiscountRateStart = "20:00";  // hh:mm
  std::string DiscountRateEnd = "07:00";
  bool UseDeviceTsid = false;
};

// Submits `job` with a copy of `tiff`; the new job's id, or empty with
// `error` set. OriginalScheduledTime is the schedule time of a job for a set
// time, else `now`.
std::string SubmitFaxJob(const std::string& queueFolder, FaxJob job, const std::string& tiff, Clock::time_point now,
                         std::string& error);

// The queued jobs in submit order; folders that are not whole jobs are passed over.
std::vector<FaxJob> ListFaxJobs(const std::string& queueFolder);
// One job; false when there is no such job.
bool ReadFaxJob(const std::string& queueFolder, const std::string& id, FaxJob& job);
// Copies the job's fax image over `target`.
Outcome CopyFaxTiff(const std::string& queueFolder, const std::string& id, const std::string& target);
// Takes the job off the queue.
Outcome CancelFaxJob(const std::string& queueFolder, const std::string& id);

QueueConfiguration ReadQueueConfiguration(const std::string& queueFolder);
// Writes UseDeviceTSID, keeping the other values.
Outcome WriteUseDeviceTsid(const std::string& queueFolder, bool use);

}  // namespace zorv::faxqueue
