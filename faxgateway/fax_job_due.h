// Whether a queued fax is due: a job for now or a set time once that time
// has come; a job for the discount period while the time of day lies in the
// period, both ends included, also when the period runs past midnight.
#pragma once

#include "platform/faxqueue/fax_queue.h"

namespace zorv::faxgateway {

bool IsFaxJobDue(const faxqueue::FaxJob& job, const faxqueue::QueueConfiguration& queue,
                 faxqueue::Clock::time_point now);

}  // namespace zorv::faxgateway
