#include "platform/pdftext/host.h"

namespace zorv::pdftext {
namespace {

ModuleHostSlot given("text library");

}  // namespace

void UseHost(const ModuleHost& host) { given.Use(host); }

const ModuleHost& Host() { return given.Get(); }

}  // namespace zorv::pdftext
