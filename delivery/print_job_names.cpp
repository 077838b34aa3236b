#include "delivery/delivery_services.h"

namespace zorv {

// The print-job counters and destinations come with the delivery channels;
// until then a print request finds no hand-over name and is printed here.
std::string NextPortPrintJobName(Runtime&) { return {}; }
std::string NextUserPrintJobName(Runtime&) { return {}; }
bool CopyToDestination(Runtime&, std::string_view) { return false; }

}  // namespace zorv
