#include "platform/pdf/host.h"

namespace zorv::pdf {
namespace {

ModuleHostSlot given("PDF library");

}  // namespace

void UseHost(const ModuleHost& host) { given.Use(host); }

const ModuleHost& Host() { return given.Get(); }

}  // namespace zorv::pdf
