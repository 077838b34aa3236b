/*
 * Matches page text to form variables and records the values. StoreCapturedValue walks the slots
 * upwards and offers the text to a ValueAcceptor wherever colour or region fits; the acceptor
 * filters and converts it, updates the history in job.captures and writes a pair to PageValuesOut.
 * An accepted value can bring in defaults through a nested StoreCapturedValue call, marked
 * isDefault so that it starts no further defaults. CaptureColourVariable is a shorter path that
 * writes the pair and leaves the history alone.
 */
#include "jobengine/analysis/captured_variables.h"

#include <algorithm>

#include "common/text/text_helpers.h"
#include "core/tables/colour_table.h"
#include "core/log/job_log.h"
#include "core/job/variable_engine.h"
#include "jobengine/output/barcode_stamping.h"
#include "jobengine/analysis/normalise_amount.h"
#include "jobengine/analysis/normalise_date.h"
#include "jobengine/analysis/pattern_helpers.h"

namespace zorv {
namespace {

// Indexes 0 to 200, with slots counted from 1. The history is indexed by slot without a check, so
// kFormVariables must not exceed 200.
constexpr int kHistorySlots = 201;

const char* TypeSuffix(VariableType type) {
  switch (type) {
    case VariableType::AlphaNumeric: return " (Alpha Numeric/Mandatory)";
    case VariableType::Numeric: return " (Numeric/Mandatory)";
    case VariableType::Currency: return " (Currency/Mandatory)";
    case VariableType::Date: return " (Date/Mandatory)";
    case VariableType::PositiveNumber: return " (Numeric (Positive)/Mandatory)";
    case VariableType::Float: return " (Float / Optional)";
    default: return "";
  }
}

// Header values of these types gather the values of one page.
bool Accumulates(VariableType type) {
  return type == VariableType::AccumulatingS || type == VariableType::AccumulatingL ||
         type == VariableType::AccumulatingB;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return EqualsIgnoreCase(name, n); });
}

bool InvoiceBrand(const Process& rt) { return rt.brand.BrandMode == BrandKind::Invoice; }

int SlotCount(const JobState& job) {
  // Entry 0 of the definitions is not a slot: 21 entries mean slots 1 to 20. The test for an empty
  // list avoids a count of -1.
  return job.VariableDefinitions.empty() ? 0
                                         : std::min<int>(kFormVariables, static_cast<int>(job.VariableDefinitions.size()) - 1);
}

void EnsureHistory(CapturedValueState& s) {
  // The three vectors are sized together here and in ClearCapturedValueHistory, so the size of one
  // stands for all.
  if (s.LatestValues.size() >= kHistorySlots) return;
  s.LatestValues.resize(kHistorySlots);
  s.PageValueLists.resize(kHistorySlots);
  s.LastValuePage.resize(kHistorySlots, 0);
}

// An edge of 0 counts as not set, so a region needs all four edges to be nonzero.
bool HasRegion(const VariableDefinition& d) { return d.Left != 0 && d.Top != 0 && d.Right != 0 && d.Bottom != 0; }

struct Rect {
  int Left, Top, Right, Bottom;
};

bool Inside(const VariableDefinition& d, const Rect& r) {
  // The whole rectangle must fit, touching edges included; an overlap is not enough.
  return r.Left >= d.Left && r.Top >= d.Top && r.Right <= d.Right && r.Bottom <= d.Bottom;
}

void AppendPageValue(const Process& rt, JobState& job, int slot, const std::string& value) {
  // Without a stream the value is still kept in the history.
  if (std::ostream* out = job.captures.PageValuesOut) {
    *out << PageValuePair(slot, value);
    out->flush();
  }
}

// Value items of an accumulating header variable are never repeated.
bool HasItem(const std::string& accumulated, const std::string& separator, const std::string& value) {
  // SplitFirst consumes its text, so it works on a copy. Whole items are compared, so "Ann" is not
  // taken for a repeat of "Anna".
  std::string rest = accumulated;
  while (!rest.empty())
    if (SplitFirst(rest, separator) == value) return true;
  return false;
}

void LogHistory(const Process& rt, JobState& job, const std::string& name, int n) {
  const CapturedValueState& s = job.captures;
  WriteLog(rt, "curvarspage=" + name + ": " + s.PageValueLists[n], LogDebug5);
  WriteLog(rt, "curvars=" + name + ": " + s.LatestValues[n], LogDebug5);
}

// Serves one text with its page and rectangle, and is asked slot by slot. Accept takes the value
// by copy, so the changes made for a slot that refuses it do not reach the next slot.
class ValueAcceptor {
 public:
  ValueAcceptor(Runtime& rt, int page, const Rect& rect, bool isDefault)
      : rt_(rt), job_(rt.job), page_(page), rect_(rect), isDefault_(isDefault) {}

  // True when slot n takes the value.
  bool Accept(int n, std::string value) {
    const VariableDefinition& def = job_.VariableDefinitions[n];
    // These identifiers are reduced by KeepDigits first, so a pattern below is matched against the
    // reduced form.
    if (InvoiceBrand(rt_) && IsOneOf(def.Name, {"customerabn", "customerduns", "vendorabn", "vendorduns"}))
      value = KeepDigits(value);
    // A DefaultValue with "?" is a pattern, not a default: the text must match it, and the
    // captured part replaces the value. UsableDefault leaves such entries out for the same reason.
    if (def.DefaultValue.find('?') != std::string::npos) {
      std::string captures;
      if (!MatchPattern(value, def.DefaultValue, captures)) return false;
      const std::string result = Trim(captures);
      WriteLog(rt_, "Replace '" + value + "'" + " with " + "'" + result + "'", LogDebug4);
      value = result;
    }
    if (Trim(value).empty()) return false;
    // The range 1 to 255 means no cut, so longer values stay whole. The cut comes before the type
    // check, which therefore judges the shortened text.
    if (def.FirstChar != 1 || def.LastChar != 255) value = CharRange(value, def.FirstChar, def.LastChar);
    if (!CheckType(def.Type, value)) return false;
    WriteLog(rt_, "Page " + std::to_string(page_) + " [" + def.Name + "]=" + value + TypeSuffix(def.Type), LogDebug3);
    Bookkeeping(n, value);
    return true;
  }

 private:
  // Numeric and PositiveNumber test the value and leave it unchanged, Currency tests and then
  // converts it, Date and Float convert it without refusing.
  bool CheckType(VariableType type, std::string& value) {
    switch (type) {
      case VariableType::Numeric: return IsIntegerText(value);
      case VariableType::Currency:
        if (!IsCurrencyText(value)) return false;
        value = NormaliseAmount(value, 0);
        return true;
      case VariableType::Date: value = NormaliseDate(value, rt_.settings.text(S::DefaultDateSequence_Text)); return true;
      case VariableType::PositiveNumber: return IsPositiveNumberText(value);
      case VariableType::Float: value = NormaliseAmount(value, kPreciseAmount); return true;
      default: return true;
    }
  }

  static bool UsableDefault(const VariableDefinition& d) {
    const std::string value = Trim(d.DefaultValue);
    return !value.empty() && value.find('?') == std::string::npos;
  }

  // A value of a variable flagged for the data export brings in the defaults
  // of the export's other variables that have no value yet.
  void Defaults(int n) {
    CapturedValueState& s = job_.captures;
    const VariableDefinition& def = job_.VariableDefinitions[n];
    const int slots = SlotCount(job_);
    if (def.XmlHeader) {
      for (int i = 1; i <= slots; ++i) {
        const VariableDefinition d = job_.VariableDefinitions[i];
        if (!d.XmlHeader || !s.LatestValues[i].empty() || !UsableDefault(d)) continue;
        // Set before the nested call, so the default stands in the history even when that call
        // returns early, as it does for a black variable without a rectangle.
        s.LatestValues[i] = Trim(d.DefaultValue);
        WriteLog(rt_, "Default value found for [" + d.Name + "]: " + d.DefaultValue, LogDebug3);
        // Unpacks the colour with red in the lowest byte: 0x0A141E gives red 30, green 20, blue
        // 10. The closing arguments mark the text as a default on page 1.
        StoreCapturedValue(rt_, d.DefaultValue, static_cast<int>(d.Colour & 255), static_cast<int>((d.Colour >> 8) & 255),
                           static_cast<int>((d.Colour >> 16) & 255), 0, 0, 0, 0, true, 1);
      }
    } else if (def.Xml) {
      for (int i = 1; i <= slots; ++i) {
        const VariableDefinition& d = job_.VariableDefinitions[i];
        // Slot n is skipped because its own value enters the history later, in History. Defaults
        // of this branch go to the history and write no pair.
        if (i == n || !d.Xml || d.XmlHeader || !s.LatestValues[i].empty() || !UsableDefault(d)) continue;
        s.LatestValues[i] = Trim(d.DefaultValue);
        WriteLog(rt_, "Default value " + d.DefaultValue, LogDebug3);
      }
    }
  }

  void BarcodeRequest(const VariableDefinition& def, const std::string& value) {
    const auto parts = SplitBarcodeDefinition(def.BarcodePrefix);
    if (!parts) return;
    // Left and top may be 0, right and bottom may not, so a default offered with an all-zero
    // rectangle requests no barcode.
    if (rect_.Left < 0 || rect_.Top < 0 || rect_.Right <= 0 || rect_.Bottom <= 0) return;
    const std::string box = std::to_string(rect_.Left) + "," + std::to_string(rect_.Top) + "," +
                            std::to_string(rect_.Right) + "," + std::to_string(rect_.Bottom);
    WriteLog(rt_, "Barcode " + def.Name + "@(" + box + ")=" + value, LogDebug5);
    job_.BarcodeCommandList.push_back(
        {parts->Destination, page_, rect_.Left, rect_.Top, rect_.Right, rect_.Bottom, def.Name, parts->Definition, value});
  }

  // LatestValues holds the newest or the accumulated value of a slot, PageValueLists its values on
  // the page where it was last seen. The first value fills both; later ones depend on whether the
  // slot is an export header.
  void History(int n, const std::string& value) {
    CapturedValueState& s = job_.captures;
    const VariableDefinition& def = job_.VariableDefinitions[n];
    const int counter = job_.AnalysisPage;
    if (s.LatestValues[n].empty()) {
      s.PageValueLists[n] = s.LatestValues[n] = value;
      s.LastValuePage[n] = counter;
      LogHistory(rt_, rt_.job, def.Name, n);
      return;
    }
    if (def.Xml && def.XmlHeader) {
      const bool accumulates =
          Accumulates(def.Type) ||
          (InvoiceBrand(rt_) && IsOneOf(def.Name, {"vendoraddress", "deliveryaddress", "customeraddress",
                                                    "vendorcompanyname", "message"}));
      // Gathering is limited to one page: a value on another page starts the text anew.
      if (!accumulates || s.LastValuePage[n] != counter) {
        s.LatestValues[n] = value;
      } else {
        // Outside the Invoice brand the separator has a second byte made from the type: enum value
        // 3 gives 243, so "\xFD\xF3".
        const std::string separator =
            InvoiceBrand(rt_) ? std::string("\xFD") : std::string("\xFD") + static_cast<char>(static_cast<int>(def.Type) + 240);
        if (!HasItem(s.LatestValues[n], separator, value)) {
          s.LatestValues[n] += separator + value;
          WriteLog(rt_, "@@@@" + def.Name + ": " + s.LatestValues[n], LogDebug4);
        }
      }
      s.LastValuePage[n] = counter;
      return;
    }
    // "A" and "B" on one page give "A\xFFB"; "C" on the next page replaces that with "C".
    if (s.LastValuePage[n] == counter) s.PageValueLists[n] += "\xFF" + value;
    else s.PageValueLists[n] = value;
    s.LastValuePage[n] = counter;
    s.LatestValues[n] = value;
    LogHistory(rt_, rt_.job, def.Name, n);
  }

  void Bookkeeping(int n, const std::string& accepted) {
    CapturedValueState& s = job_.captures;
    // Must come before Defaults and History, which index the vectors by slot.
    EnsureHistory(s);
    if (!isDefault_) Defaults(n);
    const std::string value = Trim(accepted);
    // A conversion may leave nothing. No value is recorded then, yet Accept still returns true, so
    // the text is not offered to later slots.
    if (value.empty()) return;
    job_.CurrentPage = job_.AnalysisPage;
    const VariableDefinition def = job_.VariableDefinitions[n];
    BarcodeRequest(def, value);
    History(n, value);
    if (InvoiceBrand(rt_)) {
      static constexpr std::pair<std::string_view, InvoiceIdentifier> kIds[] = {
          {"customerabn", CustomerAbn}, {"customerduns", CustomerDuns}, {"customercibn", CustomerCibn},
          {"invoicenumber", InvoiceNumber}};
      for (const auto& [name, id] : kIds)
        if (EqualsIgnoreCase(def.Name, name)) s.InvoiceIdentifiers[id] = KeepAlphanumeric(value);
    }
    // Writes the history's text and not the single value, so an accumulating header writes its
    // whole text each time. LoadPageValues lets the later pair win and so ends with the fullest
    // one.
    AppendPageValue(rt_, rt_.job, n, s.LatestValues[n]);
  }

  Runtime& rt_;
  JobState& job_;
  const int page_;
  const Rect rect_;
  const bool isDefault_;
};

}  // namespace

// Resets the three vectors to full size; FormsWithoutRegions and InvoiceIdentifiers keep their
// contents.
void ClearCapturedValueHistory(JobState& job) {
  CapturedValueState& s = job.captures;
  s.LatestValues.assign(kHistorySlots, std::string());
  s.PageValueLists.assign(kHistorySlots, std::string());
  s.LastValuePage.assign(kHistorySlots, 0);
}

void StoreCapturedValue(Runtime& rt, std::string_view text, int red, int green, int blue, int left, int top,
                        int right, int bottom, bool isDefault, int page) {
  JobState& job = rt.job;
  CapturedValueState& s = job.captures;
  EnsureHistory(s);
  // Black text can be matched by region but not by colour, so it is dropped at once when it has no
  // rectangle or the form is already noted as having no regions.
  const bool black = red == 0 && green == 0 && blue == 0;
  if (black && ((left == 0 && top == 0 && right == 0 && bottom == 0) ||
                s.FormsWithoutRegions.find("\t" + job.CurrentForm + "\t") != std::string::npos))
    return;
  const long key = ColourKey(red, green, blue);
  const Rect rect{left, top, right, bottom};
  ValueAcceptor acceptor(rt, page, rect, isDefault);
  const int slots = SlotCount(job);
  bool anyRegion = false;
  // The first slot that accepts ends the search; one that refuses by pattern or type lets the text
  // go on to the next.
  for (int n = 1; n <= slots; ++n) {
    const VariableDefinition& def = job.VariableDefinitions[n];
    if (def.Left != 0 || def.Top != 0 || def.Right != 0) anyRegion = true;
    if (key != 0 && key == def.Colour && acceptor.Accept(n, std::string(text))) return;
    if (HasRegion(def) && Inside(def, rect) && acceptor.Accept(n, std::string(text))) return;
  }
  // Noted after a full walk in which no slot took the text. The tabs around the form name prevent
  // a match with part of a longer name.
  if (!anyRegion && s.FormsWithoutRegions.find("\t" + job.CurrentForm + "\t") == std::string::npos)
    s.FormsWithoutRegions += "\t" + job.CurrentForm + "\t";
}

void CaptureColourVariable(const Process& rt, JobState& job, std::string_view text, int red, int green, int blue,
                           int page) {
  if (red == 0 && green == 0 && blue == 0) return;
  const long key = ColourKey(red, green, blue);
  std::string value(text);
  int taken = 0;
  const int slots = SlotCount(job);
  for (int n = 1; n <= slots && taken == 0; ++n) {
    const VariableDefinition& def = job.VariableDefinitions[n];
    if (def.Colour != key) continue;
    if (def.DefaultValue.find('?') != std::string::npos) {
      std::string captures;
      // A pattern that does not match passes the text on to the next variable of the same colour.
      if (!MatchPattern(text, def.DefaultValue, captures)) continue;
      const std::string result = Trim(captures);
      WriteLog(rt, "Replace '" + std::string(text) + "'" + " with " + "'" + result + "'", LogDebug4);
      value = result;
    }
    if (!Trim(value).empty())
      WriteLog(rt, "Page " + std::to_string(page) + " [" + def.Name + "]=" + value, LogDebug3);
    // Set even when the captured part is blank, which ends the search and also rules out the grey
    // fallback below.
    taken = n;
  }
  // Grey (17,17,17) goes to slot 17 when no variable took the text, also when one has that colour
  // but its pattern did not match.
  if (taken == 0 && red == green && green == blue && red >= 1 && red <= 200) taken = red;
  if (taken == 0) return;
  value = Trim(value);
  if (value.empty()) return;
  job.CurrentPage = job.AnalysisPage;
  AppendPageValue(rt, job, taken, value);
}

}  // namespace zorv
