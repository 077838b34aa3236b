// The last steps of the assembly: the security options, page turning and
// the target written with its document information.
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_steps.h"
#include "jobengine/analysis/page_orientations.h"
#include "jobengine/output/output_assembly_steps.h"

namespace zorv::assembly {

// Builds the same choice twice: as option text for job.SecurityOptions and as the structured
// a.Security that WriteTarget puts into its request. A change to a rule here has to be made in
// both forms.
void SetSecurityOptions(Assembly& a) {
  OutputRequest& r = a.r;
  // Text that does not start with "128" selects 40-bit.
  const bool bits128 = StartsWith(r.EncryptionText, "128");
  std::string options = bits128 ? " encrypt_128bit " : " encrypt_40bit ";
  pdf::OutputOptions& security = a.Security;
  security = {};
  security.encryption = bits128 ? pdf::Encryption::Rc4Bits128 : pdf::Encryption::Rc4Bits40;
  if (Trim(r.OwnerPassword).empty()) r.OwnerPassword = a.DefaultOwner();
  const std::string owner = a.Owner(), open = Trim(r.OpenPassword);
  if (!owner.empty()) options += " owner_pw " + Q(owner) + " user_pw " + Q(open);
  // An open password without an owner password still protects the document.
  else if (!open.empty()) options += " user_pw " + Q(open);
  if (!owner.empty()) security.OwnerPassword = owner;
  security.UserPassword = open;
  // Without a password, or with full permissions, no encryption is asked for. The permissions
  // below are added after this clearing, so with just AllowPrint set the text becomes " allow
  // Printing ".
  if ((owner.empty() && open.empty()) || a.AllPermissions()) {
    options.clear();
    security = {};
  }
  if (r.AllowPrint || r.AllowCopy || r.AllowAdd || r.AllowChange) {
    options += " allow ";
    if (r.AllowPrint) options += " Printing ";
    if (r.AllowCopy) options += " CopyContents ";
    if (r.AllowAdd) options += " ModifyAnnotations ";
    if (r.AllowChange)
      options += " Printing DegradedPrinting ModifyContents Assembly CopyContents ScreenReaders ModifyAnnotations "
                 "Fillin AllFeatures ";
    security.Allow.Printing = r.AllowPrint;
    security.Allow.CopyContents = r.AllowCopy;
    security.Allow.ModifyAnnotations = r.AllowAdd;
    // This comes last because it replaces the single permissions set above.
    if (r.AllowChange) security.Allow = pdf::Permissions::All();
  }
  a.job.SecurityOptions = options;
}

// Needs source.pdf finished by the earlier steps. It may override what SetSecurityOptions chose:
// full permissions drop both passwords and the encryption.
void WriteTarget(Assembly& a) {
  const Process& rt = a.rt;
  OutputRequest& r = a.r;
  JobState& job = a.job;
  if (Trim(r.OwnerPassword).empty()) r.OwnerPassword = a.DefaultOwner();
  if (a.AllPermissions()) {
    r.OpenPassword.clear();
    r.OwnerPassword.clear();
    job.SecurityOptions = "allow AllFeatures";
    a.Security = {};
    a.Security.Allow = pdf::Permissions::All();
  }
  const std::string source = a.Prefixed("source.pdf"), turned = a.Prefixed("source1.pdf");
  const std::string info = a.Temp("info.txt");
  job.OutputPageCount = DumpDataPageCount(rt, job, source, "");

  int mode = r.RotationMode;
  std::vector<pdf::PageRange> turns;
  // Modes 1 to 3 end as 1 or 2 and take the two-step way below. Mode 3 asks for portrait whatever
  // the job's orientation and becomes 1 when there are turns; without turns, each of the three
  // becomes 2.
  if (mode >= 1 && mode <= 3) {
    const bool portrait = ToUpper(job.identity.JobOrientation) != "LANDSCAPE" || mode == 3;
    turns = PageOrientationRanges(rt, source, portrait);
    if (turns.empty()) mode = 2;
    if (mode == 3) mode = 1;
  }
  const std::string owner = a.Owner();
  // The target with its document information and security.
  auto write = [&](const std::string& input, InputPasswords passwords) {
    pdf::PdftkRequest request;
    request.Inputs.push_back({input, owner});
    request.Operation = pdf::PdftkOperation::UpdateInfo;
    request.InfoFile = info;
    request.Output = r.TargetPath;
    request.Options = a.Security;
    RunPdfStep(rt, job, std::move(request), passwords);
  };
  if (mode == 1 || mode == 2) {
    // An owner password opens the source; without one, the default owner password does.
    const InputPasswords passwords = owner.empty() ? InputPasswords::Default : InputPasswords::AsGiven;
    // The turned pages go to source1.pdf, and that file, not source.pdf, is then written to the
    // target with the same password handling. Without turns the request carries an empty range
    // list.
    pdf::PdftkRequest turn = CatRequest({source}, std::move(turns), turned);
    turn.Inputs[0].Password = owner;
    RunPdfStep(rt, job, std::move(turn), passwords);
    write(turned, passwords);
  } else {
    write(source, InputPasswords::AsGiven);
  }
}

}  // namespace zorv::assembly
