// A PDF opened for signing with PoDoFo: files embedded as attachments, then
// one invisible signature field whose signature (adbe.pkcs7.detached) is
// appended to the file as an incremental update.
#include <podofo/podofo.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/signing/cms_signature.h"
#include "platform/signing/module/signing_engines.h"

namespace zorv::signing::engine {
namespace {

using namespace PoDoFo;

// PoDoFo writes debug output to stdout unless told not to.
void QuietPodofo() {
  // The switches are global to PoDoFo, so setting them once is enough for the process.
  static std::once_flag once;
  std::call_once(once, [] {
    PdfError::EnableDebug(false);
    PdfError::EnableLogging(false);
  });
}

// Keeps PoDoFo's exception type inside this file; callers see std::runtime_error.
std::runtime_error Translate(const PdfError& e) {
  const char* text = PdfError::ErrorMessage(e.GetError());
  return std::runtime_error(text && *text ? text : "PDF error");
}

// The cast picks the PdfString constructor that reads UTF-8; a plain char pointer would be taken
// in PDF's own encoding. The text ends at the first NUL.
PdfString Utf8String(const std::string& text) { return PdfString(reinterpret_cast<const pdf_utf8*>(text.c_str())); }

// Room for the signature in the file: the certificates, the CMS structure
// and, with a time stamp, the authority's token with its own certificates.
std::size_t SignatureRoom(const SigningCredentials& credentials, bool timeStamped) {
  // i2d_X509 with no output only returns the length. A certificate of 1500 bytes, one chain
  // certificate of 1200 and a time stamp give 4096 + 1500 + 1200 + 16384 = 23180 bytes.
  std::size_t room = 4096 + static_cast<std::size_t>(i2d_X509(credentials.Certificate.get(), nullptr));
  for (const auto& certificate : credentials.Chain) room += static_cast<std::size_t>(i2d_X509(certificate.get(), nullptr));
  return room + (timeStamped ? 16384 : 0);
}

bool IsEncrypted(const std::string& path) {
  try {
    PdfMemDocument document;
    // Loaded without the update flag, which lets PoDoFo open encrypted files that it refuses for
    // an update.
    document.Load(path.c_str(), false);
    return document.GetEncrypted();
  } catch (const PdfError& e) {
    // Any other error answers false, so that OpenPdf reports the file as damaged.
    return e.GetError() == ePdfError_InvalidPassword;  // opens only with a password
  }
}

// The state behind the void pointer handed out by OpenPdf. The path is kept because SignPdf
// appends to the same file.
struct PdfUpdate {
  std::string path;
  PdfMemDocument document;
  bool encrypted = false;
};

PdfUpdate& Update(void* document) { return *static_cast<PdfUpdate*>(document); }

}  // namespace

std::string PdfUtcDate(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  // The result has 17 characters, so the buffer is ample: time 0 gives "D:19700101000000Z".
  char text[32];
  std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
  return text;
}

// An encrypted file is no error here: the caller gets a handle on which PdfEncrypted answers true.
// The handle is owned by the caller and must go to ClosePdf.
void* OpenPdf(const std::string& path) {
  QuietPodofo();
  auto update = std::make_unique<PdfUpdate>();
  update->path = path;
  try {
    update->document.Load(path.c_str(), true);
    update->encrypted = update->document.GetEncrypted();
  } catch (const PdfError& e) {
    // PoDoFo refuses encrypted files for an update; read without one
    // to tell them from damaged files.
    update->encrypted = e.GetError() == ePdfError_InvalidPassword || IsEncrypted(path);
    if (!update->encrypted) throw Translate(e);
  }
  return update.release();
}

// The temporary unique_ptr takes the handle back and deletes it at once; null does nothing.
void ClosePdf(void* document) { std::unique_ptr<PdfUpdate>{static_cast<PdfUpdate*>(document)}; }

bool PdfEncrypted(const void* document) { return static_cast<const PdfUpdate*>(document)->encrypted; }

// Changes only the document in memory. The attachment reaches the file with the update that
// SignPdf writes, so it must be added before signing.
void AttachToPdf(void* update, const std::string& name, const std::string& description, const std::string& bytes,
                 std::chrono::system_clock::time_point when) {
  PdfMemDocument* document = &Update(update).document;
  try {
    PdfFileSpec spec(name.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<ptrdiff_t>(bytes.size()), document, true);
    PdfDictionary& dictionary = spec.GetObject()->GetDictionary();
    // PoDoFo 0.9.8 escapes the name's punctuation in /F and in the name
    // tree ("in.xml" becomes "in2Exml"): both are set here as they are.
    dictionary.AddKey("F", Utf8String(name));
    // UF is the Unicode file name, which newer readers prefer to F.
    dictionary.AddKey("UF", Utf8String(name));
    dictionary.AddKey("Desc", Utf8String(description));
    PdfObject* embedded = dictionary.GetKey("EF")->GetDictionary().GetKey("F");
    // The F entry in EF is normally a reference to the embedded file's stream. Params has to go
    // into the stream's own dictionary, so the reference is followed first.
    if (embedded->IsReference()) embedded = document->GetObjects().GetObject(embedded->GetReference());
    if (embedded) {
      PdfDictionary params;
      params.AddKey("Size", PdfObject(static_cast<pdf_int64>(bytes.size())));
      params.AddKey("CreationDate", PdfString(PdfUtcDate(when)));
      params.AddKey("ModDate", PdfString(PdfUtcDate(when)));
      embedded->GetDictionary().AddKey("Params", params);
    }
    // Readers find attachments through this name tree, which is created when the document has
    // none.
    document->GetNamesTree(true)->AddValue(PdfName("EmbeddedFiles"), Utf8String(name), spec.GetObject()->Reference());
  } catch (const PdfError& e) {
    throw Translate(e);
  }
}

// The order is fixed: reserve room, write the update with a placeholder, settle the byte range,
// read back what it covers, sign that, and fill the placeholder.
void SignPdf(void* update, const std::string& signerName, std::chrono::system_clock::time_point signingTime,
             const SigningCredentials& credentials, const TimeStampExchange* timeStamp) {
  if (Update(update).encrypted) throw std::runtime_error("The document is encrypted");
  PdfMemDocument* document = &Update(update).document;
  try {
    if (document->GetPageCount() < 1) throw std::runtime_error("The document has no page");
    PdfAcroForm* form = document->GetAcroForm();
    // Two bits of the form's flags: signatures exist (1) and the file may only be appended to (2).
    form->GetObject()->GetDictionary().AddKey("SigFlags", PdfObject(static_cast<pdf_int64>(3)));
    if (form->GetNeedAppearances()) form->SetNeedAppearances(false);

    // False keeps the existing content; the update goes behind it.
    PdfOutputDevice file(Update(update).path.c_str(), false);
    PdfSignOutputDevice signer(&file);
    // The room must be set before the update is written, as the placeholder's length cannot change
    // afterwards.
    signer.SetSignatureSize(SignatureRoom(credentials, timeStamp != nullptr));

    // An empty rectangle and the two flags keep the field from showing on the page.
    PdfAnnotation* widget = document->GetPage(0)->CreateAnnotation(ePdfAnnotation_Widget, PdfRect(0, 0, 0, 0));
    widget->SetFlags(ePdfAnnotationFlags_Invisible | ePdfAnnotationFlags_Hidden);
    PdfSignatureField field(widget, form, document);
    // The object count sets the name apart from fields of earlier updates: with 57 objects it is
    // "Signature57".
    field.SetFieldName(PdfString("Signature" + std::to_string(document->GetObjects().GetObjectCount())));
    field.SetSignatureReason(PdfString(""));
    // The beacon marks the signature's contents, so that the output device can find their position
    // while writing.
    field.SetSignature(*signer.GetSignatureBeacon());
    PdfDictionary& signature = field.GetSignatureObject()->GetDictionary();
    signature.AddKey("Name", Utf8String(signerName));
    signature.AddKey("M", PdfString(PdfUtcDate(signingTime)));

    document->WriteUpdate(&signer, false);
    if (!signer.HasSignaturePosition()) throw std::runtime_error("The signature's place was not written");
    // The byte range is itself part of the signed bytes, so it must be final before they are read.
    signer.AdjustByteRange();
    signer.Seek(0);
    // ReadForSignature leaves out the placeholder and returns 0 at the end.
    std::string signedBytes;
    char buffer[65536];
    while (const std::size_t n = signer.ReadForSignature(buffer, sizeof buffer)) signedBytes.append(buffer, n);

    const std::string cms = SignDetachedCms(credentials, signedBytes, timeStamp);
    // A longer signature would run over the bytes behind the placeholder, which are already
    // signed.
    if (cms.size() > signer.GetSignatureSize())
      throw std::runtime_error("The signature is larger than the room kept for it");
    signer.SetSignature(PdfData(cms.data(), cms.size()));
    signer.Flush();
  } catch (const PdfError& e) {
    throw Translate(e);
  }
}

}  // namespace zorv::signing::engine
