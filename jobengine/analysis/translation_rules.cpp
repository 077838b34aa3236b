#include "jobengine/analysis/translation_rules.h"

#include <algorithm>
#include <optional>

#include "common/text/text_helpers.h"
#include "core/tables/colour_table.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/analysis/pattern_helpers.h"

namespace zorv {
namespace {

std::string Region(int left, int top, int right, int bottom) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
         std::to_string(bottom);
}

// A form number as a document writes it: decimal digits only.
std::optional<long long> FormNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const long long n = ToIntDef(text, 0);
  if (n < 1 || n > 99) return std::nullopt;
  return n;
}

bool HasRegion(const TranslationRule& rule) {
  return rule.Left != 0 && rule.Top != 0 && rule.Right != 0 && rule.Bottom != 0;
}

bool IsDocumentNameRule(const TranslationRule& rule) {
  return rule.Colour == 0 && rule.Left == 0 && rule.Top == 0 && rule.Right == 0 && rule.Bottom == 0;
}

// A form given by a rule's form field must be the one in force.
bool FormMatches(const TranslationRule& rule, const std::string& form) {
  if (Trim(rule.Form).empty() || Trim(form).empty()) return true;
  return rule.Form == form;
}

class Translator {
 public:
  explicit Translator(Runtime& rt)
      : rt_(rt),
        job_(rt.job),
        commandKey_(CommandColourKey(rt)),
        iso8859_8_(XmlTextEncoding(rt.settings) == "iso-8859-8") {
    const CommandTable& t = rt.commands;
    const int count = std::min<int>(t.CompiledCount, static_cast<int>(t.TranslationRules.size()));
    if (count > 0) rules_.assign(t.TranslationRules.begin(), t.TranslationRules.begin() + count);
    for (const TranslationRule& rule : rules_) ruleColours_.push_back(rule.Colour);
    std::sort(ruleColours_.begin(), ruleColours_.end());
  }

  RecordSet Run(std::vector<std::string> sorted) {
    // Each line is trimmed and read once, ahead and side by side; detection
    // reads the same parts again.
    out_.Parts = TrimAndReadRecordParts(sorted, job_.DocumentPageCount);
    // The lines kept move up in the lists they came in, so that a large
    // document's records and their parts are not held twice; the lines the
    // rules add wait beside them and join at the end.
    out_.Lines = std::move(sorted);
    job_.RuleForm = job_.identity.JobForm;
    TranslateDocumentName();
    for (std::size_t i = 0; i < out_.Lines.size(); ++i) TranslateLine(i);
    out_.Lines.resize(kept_);
    out_.Parts.resize(kept_);
    if (!added_.empty()) JoinAdded();
    return std::move(out_);
  }

 private:
  std::string Translated(const TranslationRule& rule, const std::string& captures) {
    return Trim(ApplyVariables(rt_, rt_.job, FillPatternCaptures(rule.Replacement, captures), job_.identity.JobOwnerLower));
  }

  // A rule that writes a form number in the command colour switches the form.
  void SwitchForm(const TranslationRule& rule, const std::string& value) {
    if (rule.TargetColour != commandKey_ && rule.TargetColour != 0) return;
    const auto n = FormNumber(value);
    if (!n) return;
    job_.identity.JobForm = PadLeft(std::to_string(*n), 2, '0');
    job_.RuleForm = job_.identity.JobForm;
  }

  void TranslateDocumentName() {
    for (const TranslationRule& rule : rules_) {
      if (!IsDocumentNameRule(rule)) continue;
      std::string captures;
      if (!MatchPattern(job_.identity.DocumentName, rule.Word, captures)) continue;
      if (!FormMatches(rule, job_.identity.JobForm)) continue;
      const std::string value = Translated(rule, captures);
      const std::string target = RgbText(rt_, rule.TargetColour);
      Add("RGB(" + target + "):" + value);
      // The rule matched the document name, not a record: its own colour.
      WriteLog(rt_, "Translation found for [" + rule.Word + "] RGB(0,0,0):" + value + " colour " + target, LogDebug3);
      SwitchForm(rule, value);
    }
  }

  // A line without its outer blanks, and its parts read from it that way.
  void TranslateLine(std::size_t i) {
    {
      const std::string& line = out_.Lines[i];
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos || IsTrimmedEmpty(std::string_view(line).substr(colon + 1))) return;
    }
    const std::size_t at = kept_++;
    if (at != i) {
      out_.Lines[at] = std::move(out_.Lines[i]);
      out_.Parts[at] = out_.Parts[i];
    }
    const std::string& kept = out_.Lines[at];  // the lines the rules add do not move it
    if (IsPageLine(kept)) return;
    const RecordParts record = out_.Parts[at];
    record.Check(kept);
    if (!record.HasColour) return;
    int red = record.Red, green = record.Green, blue = record.Blue;
    if (job_.identity.NoProcessing) red = green = blue = 0;
    const long key = ColourKey(red, green, blue);
    // Only the rules of the record's colour can apply.
    if (!HasRuleOfColour(key)) {
      if (key == commandKey_) FormNumberCommand(Trim(record.Text(kept)));
      return;
    }
    std::string text = Trim(record.Text(kept));

    if (key == commandKey_) FormNumberCommand(text);
    if (iso8859_8_) text = ReverseRtlText(text);

    for (const TranslationRule& rule : rules_) {
      std::string captures;
      if (key != rule.Colour || !MatchPattern(text, rule.Word, captures)) continue;
      const bool region = HasRegion(rule);
      if (region && !InsideRegion(record, rule)) continue;
      if (!FormMatches(rule, job_.RuleForm)) continue;
      const std::string value = Translated(rule, captures);
      const std::string target = RgbText(rt_, rule.TargetColour);
      Add((record.HasRegion ? std::string(record.RegionPart(kept)) + ":" : std::string()) + "RGB(" + target +
          "):" + value);
      if (region) {
        WriteLog(rt_, "Translation found for [" + rule.Word + "] @(" +
                          Region(record.Left, record.Top, record.Right, record.Bottom) + ") in region (" +
                          Region(rule.Left, rule.Top, rule.Right, rule.Bottom) + "):" + value + " colour " + target,
                 LogDebug3);
      } else {
        WriteLog(rt_, "Translation found for [" + rule.Word + "] RGB(" + std::to_string(red) + "," +
                          std::to_string(green) + "," + std::to_string(blue) + "):" + value + " colour " + target,
                 LogDebug3);
      }
      SwitchForm(rule, value);
    }
  }

  // A line the rules write follows the lines kept so far; it is read when
  // detection comes to it.
  void Add(std::string line) { added_.push_back({kept_, std::move(line)}); }

  // The lines the rules wrote, each after the kept lines before it.
  void JoinAdded() {
    RecordSet joined;
    joined.Lines.reserve(kept_ + added_.size());
    joined.Parts.reserve(kept_ + added_.size());
    std::size_t next = 0;
    auto keep = [&](std::size_t upTo) {
      for (; next < upTo; ++next) {
        joined.Lines.push_back(std::move(out_.Lines[next]));
        joined.Parts.push_back(out_.Parts[next]);
      }
    };
    for (AddedLine& added : added_) {
      keep(added.after);
      joined.Lines.push_back(std::move(added.line));
      joined.Parts.emplace_back();
    }
    keep(kept_);
    out_ = std::move(joined);
    added_.clear();
  }

  // A form number written in the command colour is the form the rules see from here on.
  void FormNumberCommand(const std::string& text) {
    if (text.size() <= 2 && FormNumber(text)) job_.RuleForm = PadLeft(text, 2, '0');
  }

  bool HasRuleOfColour(long key) const { return std::binary_search(ruleColours_.begin(), ruleColours_.end(), key); }

  static bool IsTrimmedEmpty(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  }

  static bool InsideRegion(const RecordParts& r, const TranslationRule& rule) {
    if (r.Left < 0 || r.Top < 0) return false;
    return r.Left >= rule.Left && r.Top >= rule.Top && r.Right <= rule.Right && r.Bottom <= rule.Bottom;
  }

  struct AddedLine {
    std::size_t after;  // the kept lines it follows
    std::string line;
  };

  Runtime& rt_;
  JobState& job_;
  const long commandKey_;
  const bool iso8859_8_;
  std::vector<TranslationRule> rules_;
  std::vector<long> ruleColours_;  // sorted
  RecordSet out_;
  std::size_t kept_ = 0;  // lines of out_ kept so far, at its start
  std::vector<AddedLine> added_;
};

}  // namespace

std::vector<std::string> TranslateRecords(Runtime& rt, const std::vector<std::string>& sorted) {
  return Translator(rt).Run(sorted).Lines;
}

RecordSet TranslateRecordSet(Runtime& rt, std::vector<std::string> sorted) {
  return Translator(rt).Run(std::move(sorted));
}

void TranslateRecordFile(Runtime& rt, const std::string& from, const std::string& to) {
  WriteRecordLines(to, TranslateRecords(rt, ReadRecordLines(from)));
}

}  // namespace zorv
