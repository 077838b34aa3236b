#include "platform/pdftext/host.h"

#include <atomic>
#include <stdexcept>

namespace zorv::pdftext {
namespace {

std::atomic<const ModuleHost*> given{nullptr};

}  // namespace

void UseHost(const ModuleHost& host) { given.store(&host, std::memory_order_release); }

const ModuleHost& Host() {
  const ModuleHost* host = given.load(std::memory_order_acquire);
  if (!host) throw std::logic_error("the text library was not given its program's calls");
  return *host;
}

}  // namespace zorv::pdftext
