/*
 * Builds one output PDF from a request: it settles the target, passwords and texts, then runs
 * letterheads, joining, attachments and the final write in that order. The steps share an Assembly
 * that refers to the request and the job, so a value changed early is what later steps see. The
 * intermediate results are files in the job's temp folder, removed when the call ends. Success is
 * judged by the target's file stamp before and after, not by what the tools report. A separate
 * helper counts a PDF's pages from a pdftk data dump.
 */
#include "jobengine/output/output_assembly.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text/name_helpers.h"
#include "common/files/file_stamp.h"
#include "common/files/whole_file.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/windows_arguments.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/tools/pdf_tools.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/job/variable_engine.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/paths/file_masks.h"
#include "jobengine/output/ftp_staging.h"
#include "jobengine/output/output_assembly_steps.h"
#include "jobengine/output/output_target_lock.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace assembly {

namespace fs = std::filesystem;

std::string Assembly::Temp(std::string_view name) const { return JoinPath(job.folders.PortTempFolder, name); }
std::string Assembly::Prefixed(std::string_view name) const { return Temp(rt.brand.FilePrefix + std::string(name)); }
std::string Assembly::Owner() const { return Trim(r.OwnerPassword); }
std::string Assembly::DefaultOwner() const { return Trim(rt.settings.text(S::DefaultOwnerPassword_Text)); }
bool Assembly::AllPermissions() const { return r.AllowPrint && r.AllowCopy && r.AllowAdd && r.AllowChange; }
// An empty firstPassword still counts as given and switches off the default password for the
// inputs; only a missing one keeps the default.
void Assembly::Join(std::vector<std::string> inputs, const std::string& output,
                    std::optional<std::string> firstPassword) const {
  pdf::PdftkRequest request = CatRequest(std::move(inputs), {}, output);
  if (firstPassword && !request.Inputs.empty()) request.Inputs[0].Password = *firstPassword;
  RunPdfStep(rt, job, std::move(request), firstPassword ? InputPasswords::AsGiven : InputPasswords::Default);
}

std::string Q(std::string_view text) { return QuoteWindowsArgument(text); }

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

void Remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}


}  // namespace assembly

namespace {

using namespace assembly;

// Every working file of the assembly goes when the call ends, however it ends.
struct WorkingFiles {
  const Assembly& a;
  ~WorkingFiles() {
    for (const char* name : {"info.txt", "page1.pdf", "page2.pdf", "page3.pdf", "page1w.pdf", "page2w.pdf",
                             "page3w.pdf", "temperdetemp.pdf", "data.txt", "temp.txt"})
      Remove(a.Temp(name));
    for (const char* name : {"tempx.pdf", "append.pdf", "source.pdf", "source1.pdf", "source2.pdf", "sourceold.pdf",
                             "sourcex.pdf"})
      Remove(a.Prefixed(name));
  }
};

// The domain part of a text: after its first "@", lower case.
std::string DomainAfterAt(std::string_view text) {
  const std::size_t at = text.find('@');
  return at == std::string_view::npos ? std::string() : ToLower(text.substr(at + 1));
}

std::string Expanded(const Process& rt, JobState& job, const std::string& text) {
  return ApplyVariables(rt, job, text, job.identity.VariablesOwner);
}

void SetAllPermissions(OutputRequest& r) { r.AllowPrint = r.AllowCopy = r.AllowAdd = r.AllowChange = true; }

}  // namespace

int DumpDataPageCount(const Process& rt, JobState& job, const std::string& pdf, const std::string& ownerPassword) {
  const std::string dump = JoinPath(job.folders.PortTempFolder, "temp.txt");
  // An old dump must go first, or a failing step would have its page count read instead.
  Remove(dump);
  pdf::PdftkRequest request = DumpDataRequest(pdf, dump);
  request.Inputs[0].Password = ownerPassword;
  const InputPasswords passwords = ownerPassword.empty() ? InputPasswords::Default : InputPasswords::AsGiven;
  // Untraced, the dump comes back as text: a file written, read back and
  // removed costs more than counting a small document. A traced step is
  // logged as the tool line it stands for, output file and all.
  if (std::optional<pdf::PdftkRequest> prepared = PreparedPdfStep(rt, request, passwords)) {
    if (const std::optional<int> plain = PlainDumpPageCount(*prepared)) return *plain;
    // With no output name the dump arrives as standard output, where it is counted directly.
    prepared->Output.clear();
    return PageCountFromDump(pdf::RunPdftkRequest(*prepared).StandardOutput);
  }
  RunPdfStep(rt, job, std::move(request), passwords);
  // Stays 1 when the dump cannot be opened.
  int count = 1;
  std::ifstream in(dump, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    count = PageCountFromDump(text.str());
  }
  // Windows does not delete a file that is still open this way, so the stream is closed before the
  // removal.
  in.close();
  Remove(dump);
  return count;
}

std::string DocumentInfoText(const Process& rt, const std::string& title, const std::string& author,
                             const std::string& subject, const std::string& keywords) {
  // Values are one line each: a line end inside a value would start a key of its own.
  auto line = [](std::string value) {
    // The pair is replaced first, so that one line end becomes one space and not two.
    ReplaceAllExact(value, "\r\n", " ");
    for (char& c : value)
      if (c == '\r' || c == '\n') c = ' ';
    return value;
  };
  const std::string buildText = BuildNumberText(rt.brand.ExecutablePath);
  // The first six characters of the build text are dropped; a text that is no longer than that
  // gives an empty build.
  const std::string build = Trim(buildText.size() > 6 ? buildText.substr(6) : std::string());
  const std::string maker = rt.brand.DisplayName + "\u00AE - Build " + build;
  std::string text = "InfoKey: Creator\r\nInfoValue: " + maker + "\r\nInfoKey: Producer\r\nInfoValue: " + maker + "\r\n";
  const std::pair<const char*, const std::string*> optional[] = {
      {"Title", &title}, {"Author", &author}, {"Subject", &subject}, {"Keywords", &keywords}};
  for (const auto& [key, value] : optional)
    if (!IsBlank(*value)) text += std::string("InfoKey: ") + key + "\r\nInfoValue: " + line(*value) + "\r\n";
  return text + "\r\n";
}

// The request is taken by value, so the expansions and resets below stay inside this call.
// Assembly holds a reference to this copy.
bool ProcessSingle(const Process& rt, JobState& job, OutputRequest r) {
  Assembly a{rt, job, r, {}, 0, {}};
  // Declared after the Assembly it refers to, so it is destroyed while that still exists. The
  // target lock, declared later still, is released before this cleaning runs.
  WorkingFiles cleanUp{a};

  // The target, where the output goes.
  if (StartsWithIgnoreCase(r.TargetPath, "ftp://")) {
    // From here on the target is treated like any local file.
    r.TargetPath = FtpStagingPath(rt, r.TargetPath);
    // A folder that cannot be made shows as the output that cannot be written.
    std::error_code ec;
    const fs::path folder = fs::path(r.TargetPath).parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) fs::create_directories(folder, ec);
  }
  if (r.TargetPath.find('@') != std::string::npos) {
    const std::string gateway = DomainAfterAt(rt.settings.text(S::T37EmailAddressTo_Text));
    std::string domain = DomainAfterAt(fs::path(NativePath(r.TargetPath)).filename().string());
    const std::size_t pdf = domain.find(".pdf");
    if (pdf != std::string::npos) domain.resize(pdf);
    // A file name whose domain matches that of the T37 setting is turned to portrait. The length
    // test keeps two empty domains from counting as a match.
    if (domain.size() > 3 && domain == gateway) r.RotationMode = 3;
  }
  // The last four characters are left out as the extension. The size test before it keeps the
  // subtraction from wrapping around.
  if (r.TargetPath.size() >= 4 && IsMailToFaxAddress(rt, r.TargetPath.substr(0, r.TargetPath.size() - 4)))
    SetAllPermissions(r);
  WriteLog(rt, "Process_single " + r.SourcePdf + "->" + r.TargetPath, LogDebug4);
  if (!IsBlank(r.ExtraAttachments)) WriteLog(rt, "Extra_attach " + r.ExtraAttachments, LogDebug4);
  // Only the lowest bit of the setting counts here.
  if (r.HonourSigning && (rt.settings.value(S::EmailSigning_Tag) & 1)) {
    r.OpenPassword.clear();
    r.OwnerPassword.clear();
    SetAllPermissions(r);
  }
  // Set ahead of every early return, so a call that gives up leaves it set too.
  job.AttachmentsMerged = true;

  // The doubled separator is searched from index 1, so a leading "//" of a network path is
  // allowed. One hit clears all the attachments, not just the line it is in.
  r.ExtraAttachments = ExpandFilePath(rt, job, TranslateExtraAttach(rt, job, r.ExtraAttachments, r.RecordPages));
  // A doubled separator means a folder taken from an empty variable.
  if (r.ExtraAttachments.find("//", 1) != std::string::npos) r.ExtraAttachments.clear();
  // The names are compared before their variables are expanded.
  if (EqualsIgnoreCase(r.LastPageLetterhead, r.FollowingPagesLetterhead)) r.LastPageLetterhead.clear();

  r.TargetPath = r.TargetExpanded ? LocalPath(rt, r.TargetPath) : ExpandFilePath(rt, job, r.TargetPath);
  WriteLog(rt, "Output Filename: " + r.TargetPath, LogDebug4);
  if (Trim(r.TargetPath).empty()) return false;
  // From here to the written target no other writer touches it.
  std::optional<FileLock> lock = LockOutputTarget(rt, job, r.TargetPath, r.LockedTargetWait);
  if (!lock) return false;
  // Taken under the lock, so that a change found later comes from this call and not from a writer
  // that was waited for.
  const FileStamp before = StampOf(r.TargetPath);
  // With no existing target there is nothing to join with, so appending and inserting become a
  // plain replace.
  if (!before.Exists) r.StoreMode = 0;
  // The target is written once, by the last step: a failed step never leaves
  // a half-made or unprotected document in its place.
  a.WorkFile = a.Prefixed("append.pdf");

  r.DocTitle = Expanded(rt, job, r.DocTitle);
  r.DocAuthor = Expanded(rt, job, r.DocAuthor);
  r.DocSubject = Expanded(rt, job, r.DocSubject);
  r.DocKeywords = Expanded(rt, job, r.DocKeywords);
  std::string* letterheads[] = {&r.FirstPageLetterhead, &r.FollowingPagesLetterhead, &r.LastPageLetterhead};
  for (int i = 0; i < 3; ++i) {
    std::string& letterhead = *letterheads[i];
    if (IsBlank(letterhead)) continue;
    letterhead = TrueCaseFileName(ExpandFilePath(rt, job, letterhead));  // named by an administrator
    WriteLog(rt, "Letterhead " + std::to_string(i + 1) + ": " + letterhead, LogDebug3);
  }
  r.OpenPassword = Trim(Expanded(rt, job, r.OpenPassword));
  r.OwnerPassword = Trim(Expanded(rt, job, r.OwnerPassword));
  const std::string defaultOwner = a.DefaultOwner();
  // Equal passwords leave the open password, and the owner password falls back to the default:
  // open "a", owner "a" and default "d" give "a" and "d". If all three are "d", the open password
  // goes as well and only the owner password "d" remains. Both must be expanded and trimmed before
  // this comparison.
  if (!r.OpenPassword.empty() && r.OpenPassword == r.OwnerPassword) {
    r.OwnerPassword.clear();
    if (r.OpenPassword == defaultOwner) r.OpenPassword.clear();
  }
  if (r.OwnerPassword.empty()) r.OwnerPassword = defaultOwner;

  if (r.AttachmentsOnly) {
    if (IsBlank(r.ExtraAttachments)) return false;
  } else {
    // Owner() reads the request, so counting has to wait until the password fallback above is
    // done. With AttachmentsOnly this branch is skipped and SourcePages stays 0.
    a.SourcePages = r.KnownSourcePages > 0 ? r.KnownSourcePages : DumpDataPageCount(rt, job, r.SourcePdf, a.Owner());
    ApplyLetterheads(a);
    // Needs the letterheaded work file, so it follows ApplyLetterheads. Any value, even false,
    // ends the call; only nullopt goes on to the full rebuild.
    if (const std::optional<bool> appended = AppendInPlace(a)) {
      const FileStamp after = StampOf(r.TargetPath);
      return *appended && after.Exists && !(after == before);
    }
    if (!JoinStoreMode(a)) {
      WriteLog(rt, " - The pages for \"" + r.TargetPath + "\" could not be made, it was not written", LogNormal);
      return false;
    }
  }
  SetSecurityOptions(a);
  // The counts are set before AppendAttachments runs, so figures from an earlier output do not
  // carry over.
  if (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2) {
    job.ExportDocumentPages = a.SourcePages;
    job.ExportAttachmentCount = 0;
    job.ExportAttachmentPages = 0;
  }
  {
    // The enclosing block closes the stream, so the text is completely written before the later
    // steps run.
    std::ofstream info(a.Temp("info.txt"), std::ios::binary | std::ios::trunc);
    info << DocumentInfoText(rt, r.DocTitle, r.DocAuthor, r.DocSubject, r.DocKeywords);
  }
  const std::string backList = AppendAttachments(a);
  // Nothing was appended, so there is no document to write and the target is left alone.
  if (r.AttachmentsOnly && IsBlank(backList)) return false;
  WriteTarget(a);
  const FileStamp after = StampOf(r.TargetPath);
  // An old target that is still there unchanged counts as a failure, because existing alone does
  // not show that it was written.
  return after.Exists && !(after == before);
}

}  // namespace zorv
