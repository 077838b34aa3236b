#include "platform/pdf/pdf_document.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/pdf/host.h"
#include "platform/pdf/output_files.h"

namespace zorv::pdf {

std::string PasswordBytes(const std::string& utf8) {
  std::string encoded;
  return QUtil::utf8_to_pdf_doc(utf8, encoded, '?') ? encoded : utf8;
}

std::string ReadPdfFile(const std::string& path) {
  // Read whole: the parser seeks a lot, and every seek in a file is a system call.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PdfError("Failed to open PDF file: " + path + ": " + std::strerror(errno));
  in.seekg(0, std::ios::end);
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw PdfError("Failed to read PDF file: " + path);
  return bytes;
}

std::unique_ptr<QPDF> OpenPdfBytes(const InputPdf& input, const std::string& bytes) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  std::string password = PasswordBytes(input.Password);
  try {
    pdf->processInputSource(std::make_shared<BufferInputSource>(input.Path, bytes),
                            input.Password.empty() ? nullptr : password.c_str());
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      throw PdfPasswordError("Failed to open PDF file: " + input.Path +
                             " (a password is needed, or the one given is wrong)");
    throw PdfError("Failed to open PDF file: " + input.Path + ": " + e.getMessageDetail());
  } catch (const std::exception& e) {
    throw PdfError("Failed to open PDF file: " + input.Path + ": " + e.what());
  }
  return pdf;
}

std::unique_ptr<QPDF> OpenPdf(const InputPdf& input) { return OpenPdfBytes(input, ReadPdfFile(input.Path)); }

void WritePdf(QPDF& pdf, const std::string& output, const OutputOptions& options, const std::string& minimumVersion) {
  const std::string temporary = Host().TemporaryBeside(output);
  try {
    QPDFWriter writer(pdf, temporary.c_str());
    const std::string user = PasswordBytes(options.UserPassword);
    const std::string owner = PasswordBytes(options.OwnerPassword);
    const Permissions& a = options.Allow;
    switch (options.encryption) {
      case Encryption::None:
        writer.setPreserveEncryption(false);
        break;
      case Encryption::Rc4Bits40:
        // pdftk's words on the four permissions of the 40-bit handler.
        writer.setR2EncryptionParametersInsecure(user.c_str(), owner.c_str(), a.Printing || a.DegradedPrinting,
                                                 a.ModifyContents, a.CopyContents, a.ModifyAnnotations);
        break;
      case Encryption::Rc4Bits128: {
        // pdftk's words set these bits: ModifyContents also allows assembly,
        // CopyContents also screen readers, ModifyAnnotations also form fill-in.
        qpdf_r3_print_e print = a.Printing ? qpdf_r3p_full : a.DegradedPrinting ? qpdf_r3p_low : qpdf_r3p_none;
        writer.setR3EncryptionParametersInsecure(user.c_str(), owner.c_str(), a.CopyContents || a.ScreenReaders,
                                                 a.CopyContents, a.Assembly || a.ModifyContents, a.ModifyAnnotations,
                                                 a.ModifyAnnotations || a.FillIn, a.ModifyContents, print);
        break;
      }
    }
    if (!minimumVersion.empty()) writer.setMinimumPDFVersion(minimumVersion);
    writer.write();
  } catch (const std::exception& e) {
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    throw PdfError("Cannot write " + output + ": " + e.what());
  }
  ReplaceWith(temporary, output);
}

}  // namespace zorv::pdf
