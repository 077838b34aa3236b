#include "delivery/delivery_services.h"

namespace zorv {

// Alerts go out once the SMTP sender is built; without it nothing is sent,
// as with an empty SMTP host.
void SendAdminNotification(Runtime&, const std::string&, const std::string&, int) {}

}  // namespace zorv
