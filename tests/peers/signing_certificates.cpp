#include <filesystem>
#include <fstream>
#include <random>

#include "common/process/process_runner.h"
#include "signing_fixtures.h"
#include "test_support.h"

namespace zorv::test {
namespace {

bool Run(SigningCertificates& made, std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  request.WorkingFolder = made.Folder;
  request.Timeout = std::chrono::seconds(60);
  const ProcessResult result = RunProcess(request);
  if (result.Started && result.ExitCode == 0) return true;
  made.Why = request.Arguments[1] + " failed: " + result.StartError + result.Errors;
  return false;
}

// A key and a certificate issued by the test CA, with extensions `ext`.
bool Issue(SigningCertificates& made, const std::string& base, const std::string& subject, const std::string& ext) {
  WriteFile(made.Folder + "/" + base + ".ext", ext);
  return Run(made, {"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out",
                    base + ".csr", "-subj", subject}) &&
         Run(made, {"openssl", "x509", "-req", "-in", base + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", base + ".pem", "-days", "30", "-extfile", base + ".ext"});
}

SigningCertificates Make() {
  static TempFolder folder;
  SigningCertificates made;
  made.Folder = folder.path();
  const std::string f = made.Folder + "/";
  const std::string pass = "pass:" + made.Password;
  const bool ok =
      Run(made, {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                 "-days", "30", "-subj", "/CN=Zorv Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
      Issue(made, "signer", "/CN=Alice Signer",
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n") &&
      Issue(made, "tsa", "/CN=Zorv Test TSA",
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=critical,timeStamping\n") &&
      Run(made, {"openssl", "pkcs12", "-export", "-in", "signer.pem", "-inkey", "signer.key", "-certfile", "ca.pem",
                 "-out", "signer.p12", "-passout", pass}) &&
      Run(made, {"openssl", "pkey", "-in", "signer.key", "-aes256", "-passout", pass, "-out", "signer.enc.key"}) &&
      Run(made, {"openssl", "x509", "-in", "signer.pem", "-outform", "DER", "-out", "signer.cer"}) &&
      Run(made, {"openssl", "pkcs8", "-topk8", "-in", "signer.key", "-outform", "DER", "-v2", "aes256",
                 "-passout", pass, "-out", "signer.p8"});
  if (!ok) return made;
  made.CaPem = f + "ca.pem";
  made.SignerP12 = f + "signer.p12";
  made.CertOnlyPem = f + "signer.pem";
  made.SignerPem = f + "bundle.pem";
  WriteFile(made.SignerPem, ReadFile(f + "signer.pem") + ReadFile(f + "signer.enc.key"));
  made.SignerDer = f + "signer.der";
  WriteFile(made.SignerDer, ReadFile(f + "signer.cer") + ReadFile(f + "signer.p8"));
  made.Garbage = f + "garbage.pfx";
  std::mt19937 random(42);
  std::string noise(1500, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteFile(made.Garbage, noise);
  made.TsaCert = f + "tsa.pem";
  made.TsaKey = f + "tsa.key";
  made.TsaConfig = f + "tsa.cnf";
  WriteFile(made.TsaConfig,
            "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = " + f + "tsaserial\n"
            "default_policy = 1.2.3.4.1\nsigner_digest = sha256\ndigests = sha1, sha256, sha384, sha512\naccuracy = secs:1\n"
            "ess_cert_id_alg = sha256\n");
  WriteFile(f + "tsaserial", "01\n");
  return made;
}

}  // namespace

const SigningCertificates& TestSigningCertificates() {
  static const SigningCertificates made = Make();
  return made;
}

}  // namespace zorv::test
