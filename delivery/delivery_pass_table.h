// The delivery channels' passes, a row each. A new channel is its record
// type, its pass file and one row here; the job engine runs whatever the
// table holds, each pass under its own stage guard.
#pragma once

#include <vector>

#include "jobengine/delivery_passes.h"

namespace zorv {

// Where a pass runs: PrintBeforeArchive puts the printing passes before the
// archive passes; the others run after both.
enum class PassPlace { Archive, Printing, Afterwards };

struct DeliveryPassRow {
  PassPlace Place = PassPlace::Afterwards;
  DeliveryPass Pass;
};

// Archive, print, reduced printer output, user printers (also when every
// list is empty), e-mail, fax.
std::vector<DeliveryPassRow> StandardDeliveryPassTable();

// The rows' passes in running order; rows of one place keep their order.
std::vector<DeliveryPass> OrderDeliveryPasses(const std::vector<DeliveryPassRow>& table, bool printBeforeArchive);

}  // namespace zorv
