#include "platform/pdf/host.h"

#include <atomic>
#include <stdexcept>

namespace zorv::pdf {
namespace {

std::atomic<const ModuleHost*> given{nullptr};

}  // namespace

void UseHost(const ModuleHost& host) { given.store(&host, std::memory_order_release); }

const ModuleHost& Host() {
  const ModuleHost* host = given.load(std::memory_order_acquire);
  if (!host) throw std::logic_error("the PDF library was not given its program's calls");
  return *host;
}

}  // namespace zorv::pdf
