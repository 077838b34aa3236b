// The delivery passes of a run: each takes the records of its command list
// and says whether it took one.
//
// The job engine runs the passes through this interface only: delivery/
// holds their table and implements it, and the program hands it to the job,
// so that the job engine links no delivery code and a new channel is one
// more row there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// What became of one pass.
struct PassResult {
  bool RecordTaken = false;  // at least one record of its list was delivered
};

// One pass: the name its stage has in the job log, whether this job's
// command lists want it (empty: every job), and the pass itself.
struct DeliveryPass {
  std::string Name;
  std::function<bool(const CommandLists&)> Wanted;
  std::function<PassResult(Runtime&)> Run;
};

class DeliveryPasses {
 public:
  virtual ~DeliveryPasses() = default;
  // This job's passes in the order they run.
  virtual std::vector<DeliveryPass> PassesInOrder(const Runtime& rt) const = 0;
};

}  // namespace zorv
