/*
 * Turns attachment lists into the files that go with a record. A name may carry the marker (s) or
 * (a) before its extension; the marker is not part of the name on disk, so it is taken off for
 * lookups and put back in results, where the filters sort by it. TranslateExtraAttach works out
 * variables and masks, ResolveAttachmentItem finds the file for one name, and the TakeOut
 * functions choose from a list. They check an existing file with CheckAttachmentAllowed before
 * choosing it, and return one item per line, each ended by CR LF.
 */
#include "core/settings/derived_settings.h"
#include "jobengine/output/attachment_helpers.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/job/variable_engine.h"
#include "jobengine/paths/allowed_folders.h"
#include "jobengine/paths/file_masks.h"
#include "jobengine/analysis/page_lists.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
  // The error code overload makes a path that cannot be examined count as no file instead of
  // throwing. A folder is no file either.
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Lines of a CR LF (or LF) list.
std::vector<std::string> Lines(std::string_view list) {
  std::vector<std::string> lines;
  std::string rest(list);
  // Pairs go first: turning each CR into LF straight away would make an extra empty line out of
  // every CR LF.
  ReplaceAllExact(rest, "\r\n", "\n");
  std::replace(rest.begin(), rest.end(), '\r', '\n');
  while (!rest.empty()) lines.push_back(SplitFirst(rest, "\n"));
  return lines;
}

// The items of a list: line ends as TABs, split at TABs, double quotes removed.
std::vector<std::string> Items(std::string_view list) {
  std::vector<std::string> items;
  for (const std::string& line : Lines(list)) {
    std::string rest = line;
    while (!rest.empty()) {
      // Quotes go before the trimming, so blanks inside them are trimmed too. Empty items are
      // dropped.
      std::string item = Trim(StripDoubleQuotes(SplitFirst(rest, "\t")));
      if (!item.empty()) items.push_back(item);
    }
  }
  return items;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += item + "\r\n";
  return out;
}

bool IsPdfName(std::string_view name) { return EndsWithIgnoreCase(name, ".pdf"); }

// A captured value used inside a file mask is one name: it cannot add folders.
std::string NamePart(std::string value) {
  // "../a" becomes ".._a", which names one file instead of a step up.
  for (char& c : value)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  // A value of dots alone has no separator to replace but could still name a folder, so ".."
  // becomes "__".
  if (!value.empty() && value.find_first_not_of('.') == std::string::npos) value.assign(value.size(), '_');
  return value;
}

// Slot n: the distinct values the record's pages captured, in order of first appearance.
std::vector<std::vector<std::string>> RecordValues(const JobState& job, std::string_view recordPages) {
  // One more than the highest slot, so that slots 1 to 200 index directly; entry 0 stays empty.
  std::vector<std::vector<std::string>> values(201);
  const std::vector<std::string>& lines = job.lists.PageVariableValues;
  for (int page : PageListPages(recordPages)) {
    if (page < 1 || static_cast<std::size_t>(page) > lines.size()) continue;
    // Page n is stored at index n - 1, as slot and value in turn, separated by TABs: slot 3 with
    // "Miller", then the next pair.
    std::string rest = lines[static_cast<std::size_t>(page) - 1];
    while (!rest.empty()) {
      const long long slot = ToIntDef(SplitFirst(rest, "\t"), -1);
      const std::string value = Trim(SplitFirst(rest, "\t"));
      // Slot and value are both consumed by now, so skipping a bad pair keeps the rest in step.
      if (slot < 1 || slot > 200 || value.empty()) continue;
      auto& known = values[static_cast<std::size_t>(slot)];
      if (std::find(known.begin(), known.end(), value) == known.end()) known.push_back(value);
    }
  }
  return values;
}

// "Offer(S).pdf" gives "(s)". When a name has both markers, (s) wins.
std::string Marker(std::string_view name) {
  const std::string lower = ToLower(name);
  if (Contains(lower, "(s).")) return "(s)";
  if (Contains(lower, "(a).")) return "(a)";
  return {};
}

// An item the filters may choose: missing files pass (the senders skip them),
// existing ones only from the allowed folders.
bool Admissible(const Process& rt, JobState& job, const AttachmentItem& item) {
  return !item.Exists || CheckAttachmentAllowed(rt, job, item.File);
}

}  // namespace

// "offer(A).pdf" becomes "offer.pdf"; a name without a marker comes back as it is.
std::string StoredAttachmentName(std::string_view name) {
  std::string stored(name);
  ReplaceAllIgnoreCase(stored, "(s).", ".");
  ReplaceAllIgnoreCase(stored, "(a).", ".");
  return stored;
}

bool AttachmentFileExists(const JobState& job, std::string_view name) {
  return IsFile(TrueCaseFileName(NativePath(StoredAttachmentName(name)), job.lookups.Listings));
}

// Item keeps the marker for the filters, while File is the path without it, for checks and
// opening.
AttachmentItem ResolveAttachmentItem(const Process& rt, const JobState& job, std::string_view itemText) {
  AttachmentItem r;
  const std::string given = Trim(StripDoubleQuotes(itemText));
  const std::optional<std::string> local = MapWindowsPath(rt.DrivePathMap, given);
  if (!local) {
    r.Item = given;  // a Windows drive or share with no local folder: missing
    return r;
  }
  std::string item = *local;
  if (!AttachmentFileExists(job, item)) {
    // The path as given comes first; the attachments folder is tried only when no file is there.
    // If that fails too, the item keeps its given path and is reported as missing.
    auto inFolder = ConfinedPath(JoinPath(rt.folders.ProgramFolder, names::ZorvAttachments), item);
    if (inFolder && AttachmentFileExists(job, *inFolder)) item = *inFolder;
  }
  const std::string stored = StoredAttachmentName(item);
  r.File = TrueCaseFileName(stored, job.lookups.Listings);
  r.Exists = IsFile(r.File);
  r.Item = item;
  const std::string marker = Marker(item);
  // With "/x/Offer(s).pdf" asked for and "/x/offer.pdf" on disk, File is the disk name and Item
  // becomes "/x/offer(s).pdf". Without this the marker would be lost to the filters.
  if (r.File != stored && !marker.empty()) {
    // The name on disk, with the marker back before its extension.
    std::size_t dot = r.File.rfind('.');
    r.Item = r.File.substr(0, dot) + marker + r.File.substr(dot);
  } else if (r.File != stored) {
    r.Item = r.File;
  }
  return r;
}

// Replaces each reference to slot n in the line. "%3%" takes the whole value, "%3%(2,4)" asks
// CharRange for 2 to 4, and "%3%(2)" for 2 to 255.
void ApplySubstringVariables(std::string& line, std::string_view n, std::string_view value) {
  const std::string reference = "%" + std::string(n) + "%";
  // The result grows apart from the line and the search goes on behind each reference, so a value
  // that itself contains "%3%" is not replaced again.
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = FindIgnoreCase(line, reference, pos);
    if (at == std::string::npos) break;
    out += line.substr(pos, at - pos);
    std::size_t end = at + reference.size();
    std::string part(value);
    if (end < line.size() && line[end] == '(') {
      // The closing parenthesis must come within 20 characters; otherwise the whole value is used
      // and the parenthesis stays as text.
      const std::string window = line.substr(end + 1, 20);
      const std::size_t close = window.find(')');
      if (close != std::string::npos) {
        const std::string inside = window.substr(0, close);
        const std::size_t comma = inside.find(',');
        const long long from = ToIntDef(comma == std::string::npos ? inside : inside.substr(0, comma), 1);
        long long to = comma == std::string::npos ? 255 : ToIntDef(inside.substr(comma + 1), 255);
        // A range that runs backwards, such as (5,2), is read as 5 to 255.
        if (to < from) to = 255;
        part = CharRange(value, from, to);
        // For "(2,4)" close is 3, and adding 2 for the parentheses skips all five characters.
        end += close + 2;
      }
    }
    out += part;
    pos = end;
  }
  line = out + line.substr(pos);
}

std::string TranslateExtraAttach(const Process& rt, JobState& job, std::string_view listIn,
                                 std::string_view recordPages) {
  std::string list(listIn);
  if (!IsBlank(list)) WriteLog(rt, "translateextraattach #1 " + list, LogDebug5);
  // Nothing to work out: the list goes back as it came, with no file search.
  if (list.find_first_of("%?*") == std::string::npos) return list;

  const auto& definitions = job.VariableDefinitions;
  // Entry 0 of the definitions is not used, so the last slot is one below the size, and at most
  // 199.
  const std::size_t slots = definitions.empty() ? 0 : std::min<std::size_t>(199, definitions.size() - 1);
  // Names become slot numbers, since captured values are stored by number: if slot 3 is named
  // Customer, "%Customer%" turns into "%3%".
  for (std::size_t n = 1; n <= slots; ++n)
    if (!definitions[n].Name.empty())
      ReplaceAllIgnoreCase(list, "%" + definitions[n].Name + "%", "%" + std::to_string(n) + "%");
  WriteLog(rt, "translateextraattach #2 " + list, LogDebug5);

  const std::vector<std::vector<std::string>> values = RecordValues(job, recordPages);
  std::vector<std::string> entries;
  auto known = [&](const std::string& entry) { return std::find(entries.begin(), entries.end(), entry) != entries.end(); };

  for (const std::string& line : Lines(list)) {
    if (Contains(line, "%")) {
      for (int n = 1; n <= 199; ++n) {
        const std::string number = std::to_string(n);
        if (!Contains(line, "%" + number + "%")) continue;
        // Each captured value gives a mask of its own: "inv/%3%.pdf" with the values A and B
        // searches for inv/A.pdf and inv/B.pdf.
        for (const std::string& value : values[static_cast<std::size_t>(n)]) {
          std::string copy = line;
          ApplySubstringVariables(copy, number, NamePart(value));
          for (const std::string& match : FindFilesByMask(ExpandFilePath(rt, job, copy))) {
            if (known(match) || !CheckAttachmentAllowed(rt, job, match)) continue;
            entries.push_back(match);
            WriteLog(rt, "Extra attached file (applied variables) : " + match, LogDebug2);
          }
        }
      }
    }
    // The line is also expanded as a whole, even when captured values were tried above; files
    // found both ways are listed once.
    std::string expanded = ExpandFilePath(rt, job, line);
    if (!IsBlank(expanded)) WriteLog(rt, "translate extra attach " + expanded, LogDebug4);
    std::string marker;
    const std::string lower = ToLower(expanded);
    if (Contains(lower, "(s).pdf")) {
      // Files on disk do not carry the marker, so the mask is searched without it.
      ReplaceAllIgnoreCase(expanded, "(s).pdf", ".pdf");
      marker = "(s)";
    } else if (Contains(lower, "(a).pdf")) {
      ReplaceAllIgnoreCase(expanded, "(a).pdf", ".pdf");
      marker = "(a)";
    }
    for (const std::string& match : FindFilesByMask(expanded)) {
      if (known(match)) continue;
      // The marker goes back before the four characters of ".pdf": "/a/x.pdf" becomes
      // "/a/x(s).pdf".
      const std::string entry =
          marker.empty() ? match : match.substr(0, match.size() - 4) + marker + match.substr(match.size() - 4);
      // The folder check needs the real path, hence the match and not the entry with its marker.
      if (known(entry) || !CheckAttachmentAllowed(rt, job, match)) continue;
      entries.push_back(entry);
      WriteLog(rt, "Extra attached file (applied variables) : " + entry, LogDebug4);
    }
  }
  return Joined(entries);
}

bool IsMailToFaxAddress(const Process& rt, std::string_view address) {
  const std::string domain = MailToFaxDomain(rt.settings);
  // The minimum lengths matter: with an empty domain every address would pass the ending test
  // below.
  if (CharCount(domain) < 5 || CharCount(address) < 6) return false;
  return EndsWithIgnoreCase(address, domain);
}

std::string CollectExtraAttachments(const Process& rt, JobState& job, std::string_view pageList, int recordNumber) {
  std::string result;
  std::vector<std::string> seen;
  for (int page : PageListPages(pageList)) {
    // Left at the last page of the list when the function returns.
    job.CurrentPage = page;
    for (const AttachmentRecord& record : job.lists.ExtraAttachmentList) {
      const std::string& attachment = record.Path;
      const bool onPage = std::find(record.Pages.begin(), record.Pages.end(), page) != record.Pages.end();
      if (!onPage || attachment.empty()) continue;
      const std::string lower = ToLower(attachment);
      if (std::find(seen.begin(), seen.end(), lower) != seen.end()) continue;
      // Noted before the check, so a path that is refused is not resolved again for later pages.
      // Letter case does not make a path new, and the first spelling is the one kept.
      seen.push_back(lower);
      if (!Admissible(rt, job, ResolveAttachmentItem(rt, job, attachment))) continue;
      // The text goes out as recorded, not as resolved, and each entry ends with a TAB.
      result += attachment + "\t";
      WriteLog(rt, "Extra file attachment # " + std::to_string(recordNumber) + " " + attachment, LogDebug3);
    }
  }
  return result;
}

std::string KeepAppendBeforeAttachments(const Process& rt, std::string_view list) {
  std::vector<std::string> kept;
  for (const std::string& line : Lines(list)) {
    if (!IsBlank(line)) WriteLog(rt, "OnlyAppendBefore " + line, LogDebug4);
    if (!Contains(line, "appendbefore") && !Contains(ToLower(line), "(a).pdf")) continue;
    // Repeated lines are dropped and the first keeps its place.
    if (std::find(kept.begin(), kept.end(), line) == kept.end()) kept.push_back(line);
  }
  return Joined(kept);
}

std::string TakeOutPdfAttachments(const Process& rt, JobState& job, std::string_view list, std::string_view recordPages,
                                  bool attachPdf) {
  const std::string translated = ExpandFilePath(rt, job, TranslateExtraAttach(rt, job, list, recordPages));
  // Without merging, or in this invoice mode, the list is kept whole: missing files stay in, and
  // only files that may not be attached drop out.
  const bool whole = (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2) || !job.AttachmentsMerged;
  std::vector<std::string> chosen;
  for (const std::string& text : Items(translated)) {
    const AttachmentItem item = ResolveAttachmentItem(rt, job, text);
    if (whole) {
      if (Admissible(rt, job, item)) chosen.push_back(item.Item);
      continue;
    }
    if (!item.Exists || !CheckAttachmentAllowed(rt, job, item.File)) continue;
    const std::string lower = ToLower(item.Item);
    // Files other than PDFs are taken. With attachPdf, "x(s).pdf" is taken but "x.pdf" only if its
    // path contains "appendbefore". Without attachPdf, "x.pdf" and "x(s).pdf" are taken, and
    // "x(a).pdf" again needs "appendbefore".
    bool take = true;
    if (!IsPdfName(item.File)) take = true;
    else if (Contains(lower, "(s).pdf") && attachPdf) take = true;
    else if (Contains(lower, "(a).pdf") || attachPdf) take = Contains(lower, "appendbefore");
    if (!take) continue;
    WriteLog(rt, "TakeOutPDF " + item.Item, LogDebug4);
    chosen.push_back(item.Item);
  }
  return Joined(chosen);
}

std::string TakeOutNonAppendAttachments(const Process& rt, JobState& job, std::string_view list, bool withSeparate) {
  std::vector<std::string> chosen;
  for (const std::string& text : Items(list)) {
    const AttachmentItem item = ResolveAttachmentItem(rt, job, text);
    if (!Admissible(rt, job, item)) continue;
    const std::string lower = ToLower(item.Item);
    // Takes existing files of any type unless they are marked (a), so an existing (s) PDF needs no
    // flag; withSeparate adds (s) PDFs that are missing.
    if (item.Exists && !Contains(lower, "(a).pdf")) {
      WriteLog(rt, "TakeOut(a) " + item.Item, LogDebug2);
      chosen.push_back(item.Item);
    } else if (withSeparate && Contains(lower, "(s).pdf")) {
      WriteLog(rt, "TakeOut(everything but (s)) " + item.Item, LogDebug2);
      chosen.push_back(item.Item);
    }
  }
  return Joined(chosen);
}

std::string TakeOutUnattachedFiles(const Process& rt, JobState& job, std::string_view list) {
  std::vector<std::string> chosen;
  for (const std::string& text : Items(list)) {
    const AttachmentItem item = ResolveAttachmentItem(rt, job, text);
    if (!Admissible(rt, job, item)) continue;
    // Of the PDFs that exist, those marked (s) stay and the others are left out. Other file types
    // stay, and so do missing files whatever their extension.
    if (item.Exists && IsPdfName(item.File)) {
      if (!Contains(ToLower(item.Item), "(s).pdf")) continue;
      WriteLog(rt, "TakeOutAEmpty " + item.Item, LogDebug4);
    } else {
      WriteLog(rt, "TakeOutAEmpty " + item.Item, LogDebug2);
    }
    chosen.push_back(item.Item);
  }
  return Joined(chosen);
}

}  // namespace zorv
