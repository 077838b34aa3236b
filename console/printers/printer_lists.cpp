/*
 * Builds the choices of the printer and tray lists and turns check marks into saved selection
 * texts and back. A check list lives in three settings: its entries, a flag string with one
 * character per entry, and the selection text. In a job the entries come out of the selection
 * texts; in the console they come from CUPS and the selection texts only decide the flags.
 * RestorePrinterChecks picks between the two, and SavePrinterChecks turns the console's flags into
 * texts again, so the restore has to come first. Tray combos are tied to their printer combo by
 * name, through PairOf.
 */
#include "console/printers/printer_lists.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>

#include "common/text/text_helpers.h"
#include "console/printers/printer_installation.h"
#include "core/settings/settings_store_files.h"
#include "jobengine/analysis/printer_selection.h"
#include "jobengine/analysis/user_printer_placeholders.h"

namespace zorv {
namespace {

constexpr std::string_view kLabelPlaceholder = "[Print to User label printer]";

// Names three settings and holds none of their values; reads and writes go through Settings.
struct CheckList {
  LinesSetting Items;
  // One '0' or '1' per line of Items, in the same order. SetList writes the two together so that
  // they stay in step.
  TextSetting Checked;
  TextSetting Selection;
};

CheckList PrinterList() { return {S::PrinterList_Items, S::PrinterList_Checked, S::PDFSelectedPrinters_Text}; }
CheckList ReduceList() {
  return {S::PrinterListReduce_Items, S::PrinterListReduce_Checked, S::pdfselectedprintersreduce_Text};
}
CheckList StdList() { return {S::PDFStd_Items, S::PDFStd_Checked, S::PDFSelectedStd_Text}; }

LinesSetting Items(std::string_view control) { return LinesSetting::Named(std::string(control) + ".Items"); }
TextSetting Text(std::string_view control) { return TextSetting::Named(std::string(control) + ".Text"); }

// The combos of copies 1 to 4 of each family.
std::vector<std::string> Combos(std::string_view family) {
  std::vector<std::string> names;
  for (int n = 1; n <= 4; ++n) names.push_back(std::string(family) + std::to_string(n));
  return names;
}

// These four come first in the lists that carry them; SavedEntryChecked counts on exactly four.
std::vector<std::string> Placeholders() {
  std::vector<std::string> p;
  for (int n = 1; n <= 4; ++n) p.push_back(UserPrinterPlaceholder(n));
  return p;
}

void SetList(Settings& s, CheckList list, const std::vector<std::string>& items, const std::string& flags) {
  s.setLines(list.Items, items);
  s.set(list.Checked, flags);
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A job's check list: the placeholders the saved text names, then its entries.
void FillJobCheckList(Settings& s, CheckList list, bool placeholders) {
  const std::string& saved = s.text(list.Selection);
  std::vector<std::string> items;
  std::string flags;
  // A placeholder stays on offer with '0' when the text does not name it. The saved entries
  // further down are known only from having been checked, so they get '1'.
  for (const std::string& p : Placeholders()) {
    items.push_back(p);
    flags += Contains(saved, p) ? '1' : '0';
  }
  if (!placeholders) {
    items.clear();
    flags.clear();
  }
  for (const std::string& entry : SelectedPrinterEntries(saved)) {
    items.push_back(entry);
    flags += '1';
  }
  SetList(s, list, items, flags);
}

// The combos of a family: the placeholders, then the saved entries.
void FillJobCombos(Settings& s, std::string_view family, const std::vector<std::string>& entries, bool label) {
  std::vector<std::string> items;
  if (label) items.emplace_back(kLabelPlaceholder);
  for (const std::string& p : Placeholders()) items.push_back(p);
  items.insert(items.end(), entries.begin(), entries.end());
  for (const std::string& combo : Combos(family)) s.setLines(Items(combo), items);
}

// The stored run-as account counts only with both user name and password; an installed service is
// enough by itself.
bool NetworkPrintersReachable(const Process& rt) {
  const Settings& s = rt.settings;
  return rt.ServiceInstalled ||
         (!s.text(S::RunAsUserUserName_Text).empty() && !s.text(S::RunAsUserPassword_Text).empty());
}

// The console's check of entry `i` of a list restored from its saved text.
bool SavedEntryChecked(const std::string& saved, const std::string& entry, std::size_t i, bool nameWithCode) {
  // The brackets are part of the search, so "HP 4" is not found in a saved "[HP 42]".
  if (Contains(saved, "[" + entry + "]")) return true;
  // Indexes 0 to 3 are the placeholders, which have to match in full.
  if (!nameWithCode || i < 4) return false;
  // A saved name followed directly by a routing code ("[HP 4[C0]]").
  std::string name = entry;
  name = SplitFirst(name, "[");
  // The opening bracket ends the name here, so "HP 4" does not match "[HP 42[C0]]" either.
  return Contains(saved, "[" + name + "[");
}

void RestoreConsoleLists(Process& rt) {
  Settings& s = rt.settings;
  const std::vector<std::string> printers =
      OfferedPrinters(print::ListDestinations(), NetworkPrintersReachable(rt));
  std::vector<std::string> withPlaceholders = Placeholders();
  withPlaceholders.insert(withPlaceholders.end(), printers.begin(), printers.end());
  std::vector<std::string> extra{std::string(kLabelPlaceholder)};
  extra.insert(extra.end(), withPlaceholders.begin(), withPlaceholders.end());
  for (std::string_view family : {"PrinterList", "PrinterListReduce"})
    for (const std::string& combo : Combos(family)) s.setLines(Items(combo), withPlaceholders);
  for (const std::string& combo : Combos("PrinterListExtra")) s.setLines(Items(combo), extra);

  const std::string display = ToLower(rt.brand.DisplayName);
  // `items` is a reference, so the vectors built above must outlive this table. Only the first row
  // accepts routing codes, and its entries start with the four placeholders that the index test in
  // SavedEntryChecked expects.
  const struct {
    CheckList list;
    const std::vector<std::string>& items;
    bool nameWithCode;
  } lists[] = {{PrinterList(), withPlaceholders, true},
               {ReduceList(), withPlaceholders, false},
               {StdList(), printers, false}};
  for (const auto& l : lists) {
    const std::string& saved = s.text(l.list.Selection);
    std::string flags;
    for (std::size_t i = 0; i < l.items.size(); ++i) {
      // The entry named like the product itself, compared without case, stays listed but is never
      // checked here, even when the saved text names it.
      const bool own = l.nameWithCode && ToLower(l.items[i]) == display;
      flags += !own && SavedEntryChecked(saved, l.items[i], i, l.nameWithCode) ? '1' : '0';
    }
    SetList(s, l.list, l.items, flags);
  }
}

// The combo family of a printer or tray combo, with its partner's name.
struct ComboPair {
  std::string Printer, Tray;
  bool Extra = false;
};

// Accepts either half of a pair: "PrinterListTray2" and "PrinterList2" both give that pair. Names
// are compared whole, and a number outside 1 to 4 or another control gives nothing.
std::optional<ComboPair> PairOf(std::string_view control) {
  for (const auto& [printer, tray, extra] :
       {std::tuple{"PrinterList", "PrinterListTray", false}, std::tuple{"PrinterListReduce", "PrinterListReduceTray", false},
        std::tuple{"PrinterListExtra", "PrinterListExtraTray", true}}) {
    for (int n = 1; n <= 4; ++n) {
      const std::string p = printer + std::to_string(n), t = tray + std::to_string(n);
      if (control == p || control == t) return ComboPair{p, t, extra};
    }
  }
  return std::nullopt;
}

}  // namespace

// Entries A, B, C with flags "101" give "[A][C]". The loop ends with the shorter of the two, so
// entries without a flag count as unchecked.
std::string PrinterSelectionText(const std::vector<std::string>& entries, std::string_view flags) {
  std::string text;
  for (std::size_t i = 0; i < entries.size() && i < flags.size(); ++i)
    if (flags[i] == '1') text += "[" + entries[i] + "]";
  return text;
}

std::string TrayPathOrEmpty(std::string_view printer, std::string_view tray) {
  // The length test also makes the index and substr below valid. "C:\" has three characters and is
  // dropped, while "C:\a" is long enough.
  if (CharCount(tray) < 4 || Trim(printer).empty()) return {};
  const bool drive = std::isalpha(static_cast<unsigned char>(tray[0])) && tray.substr(1, 2) == ":\\";
  if (drive || tray.substr(0, 2) == "\\\\" || tray[0] == '/') return std::string(tray);
  return {};
}

bool FillJobPrinterLists(Process& rt, const JobState& job) {
  // The user name is what marks a job; without one the caller may go on to the console's way.
  if (job.identity.UserName.empty()) return false;
  Settings& s = rt.settings;
  FillJobCheckList(s, StdList(), true);
  const std::vector<std::string> printers = SelectedPrinterEntries(s.text(S::PDFSelectedPrinters_Text));
  const std::vector<std::string> reduced = SelectedPrinterEntries(s.text(S::pdfselectedprintersreduce_Text));
  FillJobCheckList(s, PrinterList(), true);
  FillJobCheckList(s, ReduceList(), true);
  FillJobCombos(s, "PrinterList", printers, false);
  FillJobCombos(s, "PrinterListReduce", reduced, false);
  // Extra documents have no saved entries of their own to offer, so their combos get only the
  // label placeholder and the four user placeholders.
  FillJobCombos(s, "PrinterListExtra", {}, true);
  return true;
}

void RestorePrinterChecks(Process& rt, const JobState& job) {
  // The job case is finished once the lists are filled; a process that is neither job nor console
  // keeps its lists unchanged.
  if (FillJobPrinterLists(rt, job) || !IsConsoleProcess(rt, job)) return;
  RestoreConsoleLists(rt);
}

void SavePrinterChecks(Process& rt, const JobState& job) {
  // Only lists the console filled speak for the saved texts.
  if (!IsConsoleProcess(rt, job)) return;
  Settings& s = rt.settings;
  // A restored PrinterList has at least its placeholders, so an empty one was not filled yet.
  // Going on would overwrite the saved texts with empty ones.
  if (s.lines(S::PrinterList_Items).empty()) return;
  for (CheckList list : {PrinterList(), ReduceList(), StdList()})
    s.set(list.Selection, PrinterSelectionText(s.lines(list.Items), s.text(list.Checked)));
}

void ChoosePrinter(ConsoleSession& session, std::string_view printerControl) {
  const std::optional<ComboPair> pair = PairOf(printerControl);
  if (!pair) return;
  Settings& s = session.rt.settings;
  const std::string printer = s.text(Text(pair->Printer));
  const std::vector<std::string> trays = ListPrinterBins(printer);
  s.setLines(Items(pair->Tray), trays);
  const std::string tray = s.text(Text(pair->Tray));
  if (std::find(trays.begin(), trays.end(), tray) != trays.end()) return;
  std::string kept;
  // The first tray replaces a text the new printer does not have. With no trays the text is
  // cleared, except that an extra document may keep a folder path there.
  if (!trays.empty()) kept = trays.front();
  else if (pair->Extra) kept = TrayPathOrEmpty(printer, tray);
  s.set(Text(pair->Tray), kept, SettingOrigin::User);
}

void OfferTrays(ConsoleSession& session, std::string_view trayControl) {
  const std::optional<ComboPair> pair = PairOf(trayControl);
  if (!pair) return;
  Settings& s = session.rt.settings;
  // A filled list is left as it is, which spares asking for the trays at each drop-down;
  // ChoosePrinter refreshes it when the printer changes.
  if (!s.lines(Items(pair->Tray)).empty()) return;
  s.setLines(Items(pair->Tray), ListPrinterBins(s.text(Text(pair->Printer))));
}

}  // namespace zorv
