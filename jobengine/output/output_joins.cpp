// The new pages joined with an existing target (store modes) and with the
// record's attachment PDFs.
#include <filesystem>
#include <vector>

#include "common/text/text_helpers.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "jobengine/paths/allowed_folders.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/output/output_assembly_steps.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/pdftk_request.h"
#include "jobengine/output/output_target_repair.h"

namespace zorv::assembly {
namespace {

namespace fs = std::filesystem;

// A failed rename comes back as false instead of an exception, so AppendAttachments can undo the
// first of its two moves when the second fails.
bool MoveOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

// Carriage returns, line feeds and tabs all part the items, and a quoted name is unwrapped before
// trimming. Empty parts are dropped, so a list of blank lines gives no items.
std::vector<std::string> Items(std::string list) {
  ReplaceAllExact(list, "\r\n", "\t");
  for (char& c : list)
    if (c == '\r' || c == '\n') c = '\t';
  std::vector<std::string> items;
  while (!list.empty()) {
    std::string item = Trim(StripDoubleQuotes(SplitFirst(list, "\t")));
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// Ghostscript rewrites attachment PDFs that pdftk cannot read.
std::string GhostscriptRewriteLine(const Assembly& a, const std::string& output, const std::string& files) {
  const JobIdentity& id = a.job.identity;
  // Ghostscript accepts '#' in place of '=' in its options. `files` is appended as it stands, so
  // the caller must have quoted the names already; several names end up in one output file.
  return "-q " + PdfxOption(a.rt.settings) + " -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/" +
         a.job.PdfQualityText + " -sDEVICE#pdfwrite  -sORIENTATION=" + ToLower(id.JobOrientation) + " " +
         ToLower(id.PaperOption) + " " + PDFEmbedX(a.rt.settings) + " -sOutputFile#" + Q(output) + " " + files;
}

}  // namespace

// Tries to add the new pages to the target without rewriting it. True means it is done, false
// means it failed and the target was not written, and nullopt means this way does not fit and the
// target has to be written whole.
std::optional<bool> AppendInPlace(Assembly& a) {
  const Process& rt = a.rt;
  OutputRequest& r = a.r;
  // Just a plain append qualifies: page turning, extra attachments or restricted permissions need
  // the joined copy that the whole write goes through.
  if (r.StoreMode != 1 || r.AttachmentsOnly || r.RotationMode != 0 || !IsBlank(r.ExtraAttachments) ||
      !a.AllPermissions() || !Exists(r.TargetPath) || !Exists(a.WorkFile))
    return std::nullopt;
  const auto info = pdf::ParseInfoFile(DocumentInfoText(rt, r.DocTitle, r.DocAuthor, r.DocSubject, r.DocKeywords));
  pdf::AppendOutcome appended;
  try {
    appended = pdf::AppendPagesInPlace(r.TargetPath, {a.WorkFile, ""}, info);
  } catch (const pdf::PdfError& e) {
    WriteLog(rt, " - The pages for \"" + r.TargetPath + "\" could not be added (" + e.what() + "), it was not written",
             LogNormal);
    return false;
  }
  if (!appended.Appended) {
    WriteLog(rt, " - \"" + r.TargetPath + "\" is written whole: " + appended.Why, LogDebug4);
    return std::nullopt;
  }
  // What the whole write leaves in the job's state.
  JobState& job = a.job;
  r.OpenPassword.clear();
  r.OwnerPassword.clear();
  // WriteTarget leaves the same text and clears the same passwords under AllPermissions(), which
  // was required above.
  job.SecurityOptions = "allow AllFeatures";
  job.OutputPageCount = appended.PageCount;
  if (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2) {
    job.ExportDocumentPages = a.SourcePages;
    job.ExportAttachmentCount = 0;
    job.ExportAttachmentPages = 0;
  }
  return true;
}

bool JoinStoreMode(Assembly& a) {
  OutputRequest& r = a.r;
  const std::string source = a.Prefixed("source.pdf"), x = a.Prefixed("tempx.pdf");
  // Whether x exists is the test for a successful join below, so a leftover must go first.
  Remove(x);
  if (r.StoreMode == 1 || r.StoreMode == 2) {
    CopyFileOver(r.TargetPath, source);
    if (Trim(r.OwnerPassword).empty()) r.OwnerPassword = a.DefaultOwner();
    std::vector<std::string> inputs{source, a.WorkFile};
    // Mode 1 puts the old pages first, mode 2 the new ones.
    if (r.StoreMode != 1) std::swap(inputs[0], inputs[1]);
    a.Join(std::move(inputs), x, a.Owner().empty() ? std::nullopt : std::optional<std::string>(a.Owner()));
    // A damaged target goes aside and the new pages start a new one.
    if (!Exists(x) && SetAsideDamagedTarget(a.rt, r.TargetPath, a.Owner())) CopyFileOver(a.WorkFile, x);
  } else {
    CopyFileOver(a.WorkFile, x);
  }
  // Without the joined pages the old target would be written again as if
  // the new pages were in it.
  if (!Exists(x)) return false;
  if (!CopyFileOver(x, source)) return false;
  // AppendAttachments and WriteTarget use this name for results of their own.
  Remove(a.Prefixed("source1.pdf"));
  return true;
}

// Sorts the attachment PDFs into a front and a back group and joins them around source.pdf. The
// result is the quoted back list, even when that join failed; front files are not in it.
std::string AppendAttachments(Assembly& a) {
  const Process& rt = a.rt;
  OutputRequest& r = a.r;
  JobState& job = a.job;
  std::string front, back;
  std::vector<std::string> frontFiles, backFiles;
  for (const std::string& text : Items(r.ExtraAttachments)) {
    const AttachmentItem item = ResolveAttachmentItem(rt, job, text);
    if (!item.Exists || !EndsWithIgnoreCase(item.File, ".pdf")) continue;
    if (!CheckAttachmentAllowed(rt, job, item.File)) continue;
    const std::string lower = ToLower(item.Item);
    // A name with "(s).pdf" stays a document of its own unless AppendSeparate is set.
    if (lower.find("(s).pdf") == std::string::npos || r.AppendSeparate) {
      WriteLog(rt, "Append to main document " + item.File, LogDebug4);
      if (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2) {
        ++job.ExportAttachmentCount;
        job.ExportAttachmentPages += DumpDataPageCount(rt, job, item.File, "");
      }
      if (ToLower(item.File).find("appendbefore") != std::string::npos) {
        front += Q(item.File) + " ";
        frontFiles.push_back(item.File);
      } else {
        back += Q(item.File) + " ";
        backFiles.push_back(item.File);
      }
    } else {
      WriteLog(rt, "Attach as separate document " + item.File, LogDebug4);
    }
  }

  const std::string source = a.Prefixed("source.pdf"), source1 = a.Prefixed("source1.pdf");
  const std::string source2 = a.Prefixed("source2.pdf"), sourceOld = a.Prefixed("sourceold.pdf");
  if (!IsBlank(back)) {
    Remove(source1);
    Remove(source2);
    Remove(sourceOld);
    // The back files alone become source.pdf here, and front files are left out.
    if (r.AttachmentsOnly) {
      a.Join(backFiles, source, a.Owner());
      return back;
    }
    a.Join(backFiles, source2, a.Owner());
    if (!Exists(source2)) RunTool(rt, job, tools::Ghostscript, GhostscriptRewriteLine(a, source2, back));
    a.Join({source, source2}, source1);
    if (Exists(source1)) {
      // The old source is kept aside until the joined file has its name; if the second move fails,
      // it is moved back.
      if (MoveOver(source, sourceOld)) {
        if (MoveOver(source1, source)) Remove(sourceOld);
        else MoveOver(sourceOld, source);
      }
    } else {
      job.AttachmentsMerged = false;
      job.UnmergedAttachments = back;
    }
    Remove(source1);
    Remove(source2);
  }
  if (!IsBlank(front) && !r.AttachmentsOnly) {
    const std::string joined = a.Prefixed("sourcex.pdf");
    std::vector<std::string> inputs = frontFiles;
    inputs.push_back(source);
    a.Join(std::move(inputs), joined);
    // The document stays as it is when the front attachments cannot be joined.
    if (Exists(joined) && MoveOver(joined, source)) {
      for (const std::string& file : frontFiles) {
        // The .pdf ending was checked when the list was read, so four characters can be cut:
        // "a.pdf" looks for "a.xml". A front attachment that has such a file is deleted with it
        // once joined.
        const std::string xml = file.substr(0, file.size() - 4) + ".xml";
        if (Exists(xml)) {
          Remove(file);
          Remove(xml);
        }
      }
    } else {
      Remove(joined);
      job.AttachmentsMerged = false;
      // Added to, not set, because the back files may have failed already.
      job.UnmergedAttachments += front;
    }
  }
  return back;
}

}  // namespace zorv::assembly
