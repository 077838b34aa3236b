// The last steps of the assembly: the security options, page turning and
// the target written with its document information.
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "jobengine/analysis/page_orientations.h"
#include "jobengine/output/output_assembly_steps.h"

namespace zorv::assembly {

void SetSecurityOptions(Assembly& a) {
  OutputRequest& r = a.r;
  std::string options = StartsWith(r.EncryptionText, "128") ? " encrypt_128bit " : " encrypt_40bit ";
  if (Trim(r.OwnerPassword).empty()) r.OwnerPassword = a.DefaultOwner();
  const std::string owner = a.Owner(), open = Trim(r.OpenPassword);
  if (!owner.empty()) options += " owner_pw " + Q(owner) + " user_pw " + Q(open);
  // An open password without an owner password still protects the document.
  else if (!open.empty()) options += " user_pw " + Q(open);
  if (owner.empty() && open.empty()) options.clear();
  if (a.AllPermissions()) options.clear();
  if (r.AllowPrint || r.AllowCopy || r.AllowAdd || r.AllowChange) {
    options += " allow ";
    if (r.AllowPrint) options += " Printing ";
    if (r.AllowCopy) options += " CopyContents ";
    if (r.AllowAdd) options += " ModifyAnnotations ";
    if (r.AllowChange)
      options += " Printing DegradedPrinting ModifyContents Assembly CopyContents ScreenReaders ModifyAnnotations "
                 "Fillin AllFeatures ";
  }
  a.rt.job.SecurityOptions = options;
}

void WriteTarget(Assembly& a) {
  Runtime& rt = a.rt;
  OutputRequest& r = a.r;
  JobState& job = rt.job;
  if (Trim(r.OwnerPassword).empty()) r.OwnerPassword = a.DefaultOwner();
  if (a.AllPermissions()) {
    r.OpenPassword.clear();
    r.OwnerPassword.clear();
    job.SecurityOptions = "allow AllFeatures";
  }
  const std::string source = a.Prefixed("source.pdf"), turned = a.Prefixed("source1.pdf");
  const std::string info = a.Temp("info.txt");
  job.OutputPageCount = DumpDataPageCount(rt, source, "");

  int mode = r.RotationMode;
  std::string turns;
  if (mode >= 1 && mode <= 3) {
    const bool portrait = ToUpper(job.identity.JobOrientation) != "LANDSCAPE" || mode == 3;
    turns = PageOrientations(rt, source, portrait);
    if (turns.empty()) mode = 2;
    if (mode == 3) mode = 1;
  }
  const std::string owner = a.Owner();
  const std::string tail = " update_info_utf8 " + Q(info) + " output " + Q(r.TargetPath) + " " + job.SecurityOptions +
                           " dont_ask";
  if (mode == 1 || mode == 2) {
    const std::string password = owner.empty() ? std::string() : " input_pw " + Q(owner);
    a.Pdftk(Q(source) + password + " cat " + turns + " output " + Q(turned) + " dont_ask");
    a.Pdftk(Q(turned) + password + tail);
  } else {
    a.Pdftk(Q(source) + " input_pw " + Q(owner) + tail);
  }
}

}  // namespace zorv::assembly
