// The job process's side of the resident converter: the conversion is handed
// to the port's converter, which is started when none runs. When the
// converter cannot take the job (it does not start, it declines the
// arguments, it goes away before it answers) the caller runs a Ghostscript
// process as before; `reason` says why, for the job log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gsresident/resident_protocol.h"
#include "platform/gsresident/resident_setup.h"

namespace zorv::gsresident {

struct ResidentConverter {
  ServerSetup Setup;
  std::string Program;  // the converter program (zorvconverter)
};

// The converter's reply (never Declined or Restart), or nullopt with the reason.
std::optional<ConversionReply> ConvertWithResident(const ResidentConverter& converter, ConversionRequest request,
                                                   std::string& reason);

}  // namespace zorv::gsresident
