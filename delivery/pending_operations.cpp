// Operations of channels that are not built yet. Each raises, so the step
// that needs it gets an error row saying what is missing instead of a row
// that claims success; each goes when its channel is built.
#include <stdexcept>

#include "delivery/delivery_services.h"

namespace zorv {
namespace {

[[noreturn]] void NotAvailable(const std::string& what) {
  throw std::runtime_error(what + " is not available in this version");
}

}  // namespace



}  // namespace zorv
