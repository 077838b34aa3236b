/*
 * Finds the signing library's function table and keeps it for the process, with LoadedSigning
 * turning a missing table into an exception.
 */
#include "platform/signing/signing_module.h"

#include <stdexcept>

#include "common/process/run_time_library.h"

namespace zorv::signing {

const SigningModule* LoadSigningModule(const char* fileName) {
  return LoadModuleTable<SigningModule>(fileName, kSigningModuleEntry);
}

const SigningModule* Signing() {
  // Initialised once, even with concurrent first calls. A failed load is kept too: later calls
  // return the same nullptr without trying again.
  static const SigningModule* const module = LoadSigningModule(kSigningModuleFileName);
  return module;
}

const SigningModule& LoadedSigning(const SigningModule* module) {
  if (!module) throw std::runtime_error("The signing library libzorvsigning cannot be loaded");
  return *module;
}

}  // namespace zorv::signing
