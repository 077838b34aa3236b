#include "jobengine/analysis/command_detection.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

#include "common/text/text_helpers.h"
#include "core/tables/colour_table.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/analysis/command_classification.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/page_end.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/analysis/pattern_helpers.h"
#include "jobengine/analysis/recipient_checks.h"

namespace zorv {
namespace {

bool IsDecimalText(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

void ClearLists(PageCommandState& p, bool repeats) {
  if (repeats) {
    p.RepeatEmailList.clear();
    p.RepeatFaxList.clear();
    p.RepeatOverlayList.clear();
    p.RepeatAttachmentList.clear();
    return;
  }
  p.PageEmailList.clear();
  p.PageFaxList.clear();
  p.PageOverlayList.clear();
  p.PageAttachmentList.clear();
}

// Adds `item` to a TAB-terminated list unless the list already holds it.
void AddOnce(std::string& list, const std::string& item) {
  if (list.find(item) == std::string::npos) list += item;
}

// The values file is written only while detection runs; the files a text
// names are not looked up again on every page meanwhile.
class DetectionScope {
 public:
  DetectionScope(JobState& job, std::ostream& out) : job_(job) {
    job_.captures.PageValuesOut = &out;
    job_.lookups.RememberNoAttachment = true;
  }
  ~DetectionScope() {
    job_.captures.PageValuesOut = nullptr;
    job_.lookups.RememberNoAttachment = false;
    job_.lookups.NoAttachment.clear();
  }
  DetectionScope(const DetectionScope&) = delete;
  DetectionScope& operator=(const DetectionScope&) = delete;

 private:
  JobState& job_;
};

class CommandDetector {
 public:
  CommandDetector(Runtime& rt, const std::vector<std::string>& lines, std::vector<RecordParts> parts,
                  std::ostream& values)
      : rt_(rt), job_(rt.job), lines_(lines), parts_(std::move(parts)), values_(values),
        rtl_(XmlTextEncoding(rt.settings) == "iso-8859-8"), separator_(SeparatorCharacter(rt)) {
    parts_.resize(lines_.size());
  }

  void Run() {
    Start();
    while (true) {
      FirstPass();
      ReadForm(rt_, static_cast<int>(ToIntDef(job_.CurrentForm, 1)), job_.CurrentLanguage, 98);
      if (job_.AnalysisPage > 0 && job_.detection.DocumentFormList.empty()) job_.detection.DocumentFormList = "01\t";
      if (!SecondPass()) break;
    }
    if (job_.AnalysisPage > 0) EndOfPage(rt_, job_.AnalysisPage);
  }

 private:
  static char SeparatorCharacter(const Process& rt) {
    const std::string text = Trim(rt.settings.text(S::SepChar_Text));
    return text.empty() ? '~' : text[0];
  }

  void Start() {
    Settings& s = rt_.settings;
    PageCommandState& p = job_.detection;
    job_.PageHasNoDestination = true;
    job_.PageAlsoPrinted = false;
    if (job_.CurrentForm.empty()) job_.CurrentForm = s.text(S::DefaultForm_Text);
    if (job_.CurrentLanguage.empty()) job_.CurrentLanguage = s.text(S::DefaultLanguage_Text);
    job_.captures.FormsWithoutRegions.clear();
    ClearLists(p, false);
    if (p.EopSeen) ClearLists(p, true);
    p.EopSeen = false;
    p.PostProcessingCode.clear();
    p.DocumentFormList.clear();
    p.PclCommandTexts.clear();
    p.PclValueTexts.clear();
    job_.AnalysisPage = 0;
  }

  // A record's colour, text and rectangle as detection reads them.
  struct Record {
    Record(const RecordParts& parts, std::string_view line, bool noProcessing, bool rtl) : Parts(parts) {
      if (!noProcessing) {
        Red = parts.Red;
        Green = parts.Green;
        Blue = parts.Blue;
      }
      if (rtl) Reversed = ReverseRtlText(parts.Text(line));
      Text = rtl ? std::string_view(Reversed) : parts.Text(line);
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    const RecordParts& Parts;
    int Red = 0, Green = 0, Blue = 0;
    std::string Reversed;
    std::string_view Text;
  };

  // Each line is parsed once: the first pass keeps what the second pass
  // reads, or uses what was read before detection.
  const RecordParts& Parse(std::size_t index) {
    RecordParts& parts = parts_[index];
    if (parts.Status == RecordParts::State::NotRead) parts = ReadRecordPartsOf(lines_[index]);
    parts.Check(lines_[index]);
    return parts;
  }

  Record Read(std::size_t index) { return Record(Parse(index), lines_[index], job_.identity.NoProcessing, rtl_); }

  // The global settings may be read again by a form switch: the colour is
  // taken as they stand, worked out again only when they have changed.
  bool InCommandColour(const Record& r) {
    if (!commandKeyGeneration_ || *commandKeyGeneration_ != rt_.settings.generation()) {
      commandKey_ = CommandColourKey(rt_);
      commandKeyGeneration_ = rt_.settings.generation();
    }
    return ColourKey(r.Red, r.Green, r.Blue) == commandKey_;
  }

  // Reads ahead to the next page line: the form and language the page starts with.
  void FirstPass() {
    job_.detection.DocumentFormListFresh = true;
    while (first_ < lines_.size()) {
      const std::size_t index = first_++;
      if (IsPageLine(lines_[index])) {
        CommentTokens();
        return;
      }
      const Record r = Read(index);
      if (!r.Parts.HasColour) continue;
      if (InvoiceBrand() && rt_.brand.BrandSubMode == 2 && r.Red == 0 && r.Green == 2 && r.Blue == 1) {
        ClassifyCommandValue(rt_, InvoiceClientAddress(r.Text), 0, false);
        ClassifyCommandValue(rt_, "REP", 0, false);
      }
      if (InCommandColour(r)) SwitchFormOrLanguageToken(rt_, Trim(r.Text), false, false);
    }
  }

  void CommentTokens() {
    const std::vector<std::string> words = CommentWords(rt_, rt_.job);
    for (std::size_t i = 0; i < words.size(); ++i) {
      SwitchFormOrLanguageToken(rt_, words[i], !InvoiceBrand(), true);
      if (i + 1 == words.size()) break;
      std::string remaining;
      for (std::size_t k = i + 1; k < words.size(); ++k) remaining += (k > i + 1 ? " " : "") + words[k];
      WriteLog(rt_, "Extra print info (from comments field in the printer): " + remaining, LogDebug2);
    }
  }

  bool RepeatsCarryOver() const {
    const PageCommandState& p = job_.detection;
    return p.RepSeen && !Trim(p.RepeatEmailList + p.RepeatFaxList + p.RepeatOverlayList + p.RepeatAttachmentList).empty();
  }

  // Reads the page's records; false at the end of the document.
  bool SecondPass() {
    while (second_ < lines_.size()) {
      const std::size_t index = second_++;
      const std::string& line = lines_[index];
      if (IsPageLine(line)) {
        PageLine();
        return true;
      }
      if (StartsWith(line, "REC")) Analyse(Read(index));
      if (RepeatsCarryOver()) job_.PageHasNoDestination = false;
    }
    return false;
  }

  void PageLine() {
    if (job_.AnalysisPage > 0) EndOfPage(rt_, job_.AnalysisPage);
    if (RepeatsCarryOver()) job_.PageHasNoDestination = false;
    ++job_.AnalysisPage;
    values_ << "\r\n";
    values_.flush();
    job_.PageHasNoDestination = true;
    job_.PageAlsoPrinted = false;
  }

  void Analyse(const Record& r) {
    if (InCommandColour(r)) {
      ClassifyCommandValue(rt_, Trim(r.Text), 0, true);
      return;
    }
    const bool pcl = !job_.identity.PostScriptData;
    const bool black = r.Red == 0 && r.Green == 0 && r.Blue == 0;
    if (!(pcl && black) && r.Text.find(separator_) == std::string::npos) {
      // Without a command character the text is one segment, or none when blank.
      if (!IsBlankText(r.Text)) Capture(r);
      return;
    }
    for (const std::string& segment : CommandSegments(r.Text, separator_)) {
      if (pcl && black && !Trim(segment).empty()) PclCommand(r, segment);
      else Capture(r);
    }
  }

  void Capture(const Record& r) {
    const RecordParts& p = r.Parts;
    StoreCapturedValue(rt_, Trim(r.Text), r.Red, r.Green, r.Blue, p.Left, p.Top, p.Right, p.Bottom, false,
                       job_.AnalysisPage);
  }

  // A black text between command characters of a PCL job.
  void PclCommand(const Record& r, const std::string& segment) {
    PageCommandState& p = job_.detection;
    const std::string sep(1, separator_);
    std::string rest = segment;
    const std::string first = SplitFirst(rest, "|");
    const std::string form = Trim(first);
    if (IsDecimalText(form) && ToIntDef(form, 0) >= 1 && ToIntDef(form, 0) <= 99) {
      AddOnce(p.PclCommandTexts, sep + segment + sep + "\t");
      AddOnce(p.PclCommandTexts, sep + segment + "\t");
      WriteLog(rt_, "PCL set form to " + form, LogDebug2);
      const std::string language = SplitFirst(rest, "|");
      WriteLog(rt_, "PCL set language to " + language, LogDebug2);
      ClassifyCommandValue(rt_, form, 0, true);
      ClassifyCommandValue(rt_, language, 0, true);
      while (!rest.empty()) ClassifyCommandValue(rt_, Trim(SplitFirst(rest, "|")), 0, true);
      return;
    }
    if (!first.empty() && first[0] >= 'A' && first[0] <= 'T') {
      const int n = first[0] - 64;
      const std::string value = first.substr(1);
      CaptureColourVariable(rt_, rt_.job, Trim(value), n, n, n, job_.AnalysisPage);
      AddOnce(p.PclValueTexts, sep + first + sep + "\t" + "  " + value + " " + "\t");
      AddOnce(p.PclValueTexts, sep + first + "\t" + "  " + value + "\t");
      return;
    }
    Capture(r);
  }

  bool InvoiceBrand() const { return rt_.brand.BrandMode == BrandKind::Invoice; }

  static bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  }

  Runtime& rt_;
  JobState& job_;
  const std::vector<std::string>& lines_;
  std::vector<RecordParts> parts_;
  long commandKey_ = 0;
  std::optional<std::uint64_t> commandKeyGeneration_;
  std::ostream& values_;
  const bool rtl_;
  const char separator_;
  std::size_t first_ = 0, second_ = 0;
};

// A form's default recipient or fax number, taken from the users table when
// the setting names a user.
void ClassifyFormDefault(Runtime& rt, TextSetting setting, std::string_view field, bool (*isValue)(std::string_view)) {
  const std::string& owner = rt.job.identity.JobOwnerLower;
  const std::string& text = rt.settings.text(setting);
  std::string value = ApplyVariables(rt, rt.job, text, owner);
  if (!isValue(value)) value = GetUserField(rt.users, rt.job.identity.JobOwnerLower, text, field);
  ClassifyCommandValue(rt, Trim(ApplyVariables(rt, rt.job, value, owner)), 0, true);
}

}  // namespace

std::vector<std::string> CommandSegments(std::string_view text, char commandCharacter) {
  std::vector<std::string> segments;
  std::string rest = " " + std::string(text);
  while (!Trim(rest).empty()) {
    const std::size_t at = rest.find(commandCharacter);
    if (at != std::string::npos) rest.erase(0, at + 1);
    const std::size_t end = rest.find(commandCharacter);
    segments.push_back(rest.substr(0, end));
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
  return segments;
}

void DetectCommands(Runtime& rt, const std::string& records, const std::string& pageValues) {
  std::ofstream values(pageValues, std::ios::binary | std::ios::trunc);
  DetectCommands(rt, ReadRecordLines(records), values);
}

void DetectCommands(Runtime& rt, std::vector<std::string> records, std::ostream& pageValues) {
  DetectCommands(rt, records, {}, pageValues);
}

void DetectCommands(Runtime& rt, RecordSet records, std::ostream& pageValues) {
  DetectCommands(rt, records.Lines, std::move(records.Parts), pageValues);
}

void DetectCommands(Runtime& rt, const std::vector<std::string>& lines, std::vector<RecordParts> parts,
                    std::ostream& pageValues) {
  DetectionScope scope(rt.job, pageValues);
  CommandDetector(rt, lines, std::move(parts), pageValues).Run();
}

void ClassifyFormDefaults(Runtime& rt) {
  ClassifyFormDefault(rt, S::EmailTO_Text, "emailaddress", IsRecipientList);
  ClassifyFormDefault(rt, S::FaxNumberTo_Text, "faxnumber", IsFaxNumber);
}

}  // namespace zorv
