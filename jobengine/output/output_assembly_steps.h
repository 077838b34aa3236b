// The steps of ProcessSingle, sharing the request and the working files of
// the job's folder. Used by output_assembly.cpp only.
#pragma once

#include <optional>
#include <string>

#include "common/files/whole_file.h"
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "platform/pdf/pdf_operations.h"
#include "jobengine/output/output_assembly.h"

namespace zorv::assembly {

struct Assembly {
  const Process& rt;
  JobState& job;
  OutputRequest& r;
  std::string WorkFile;  // the letterheaded new pages
  int SourcePages = 0;   // pages of the source document
  pdf::OutputOptions Security;  // the target's encryption and permissions, as SecurityOptions writes them

  // <job folder>/<name> and <job folder>/<prefix><name>.
  std::string Temp(std::string_view name) const;
  std::string Prefixed(std::string_view name) const;
  std::string Owner() const;            // the trimmed owner password
  std::string DefaultOwner() const;     // the trimmed DefaultOwnerPassword
  bool AllPermissions() const;
  // The inputs joined into `output`. `firstPassword`, when given, opens the
  // first input and the others open without one; else each opens with the
  // default owner password.
  void Join(std::vector<std::string> inputs, const std::string& output,
            std::optional<std::string> firstPassword = std::nullopt) const;
};

// A path or password as one argument of a parameter text, in double quotes.
std::string Q(std::string_view text);
bool Exists(const std::string& path);
void Remove(const std::string& path);

// The letterheads of the new pages into the work file.
void ApplyLetterheads(Assembly& a);
// A plain append (behind the target, no security, no turning, no
// attachments) written as an incremental update of the target, so that its
// cost follows the new pages and not the target's size. nullopt when the
// request or the target does not suit (the other steps then make the whole
// target); else whether the target was written.
std::optional<bool> AppendInPlace(Assembly& a);
// The work file behind, in front of, or in place of the target's pages, as
// <prefix>source.pdf. False when the pages could not be joined.
bool JoinStoreMode(Assembly& a);
// SecurityOptions of the job state from the passwords and permissions.
void SetSecurityOptions(Assembly& a);
// Appends the attachment PDFs to <prefix>source.pdf (or, with
// AttachmentsOnly, makes it of them). The back list, empty when none.
std::string AppendAttachments(Assembly& a);
// Turns pages and writes the target with its information and security.
void WriteTarget(Assembly& a);

}  // namespace zorv::assembly
