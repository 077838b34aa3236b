#include "jobengine/ftp_staging.h"

#include "common/text_helpers.h"

namespace zorv {

// FTP destinations come with the delivery channels; until then an FTP target
// has no local staging path and nothing is written for it.
std::string FtpStagingPath(Runtime&, std::string_view target) {
  if (StartsWithIgnoreCase(target, "ftp://")) return {};
  return std::string(target);
}

}  // namespace zorv
