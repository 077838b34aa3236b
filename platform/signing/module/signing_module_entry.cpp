// The one function the library exports: the table of its engines.
#include "platform/signing/module/signing_engines.h"
#include "platform/signing/signing_module.h"

// C linkage keeps the exported name unmangled, so it can be looked up by this plain name.
extern "C" const zorv::signing::SigningModule* ZorvSigningModule() {
  using namespace zorv::signing;
  // The entries are matched by position and must keep the member order of SigningModule. The table
  // is static, so the returned pointer stays valid while the library is loaded.
  static const SigningModule module{engine::DetectCertificateFormat,
                                    engine::LoadSigningCredentials,
                                    engine::OpenPdf,
                                    engine::ClosePdf,
                                    engine::PdfEncrypted,
                                    engine::AttachToPdf,
                                    engine::SignPdf,
                                    engine::SignXmlEnveloped,
                                    engine::ShowXmlTree};
  return &module;
}
