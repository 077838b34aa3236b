#include "console/forms/letterhead_previews.h"

#include <filesystem>

#include "common/text/name_helpers.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/settings/settings_editing.h"
#include "core/path_map.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

constexpr const char* kPdfFilter = "PDF File (*.pdf *.PDF)|*.pdf;*.PDF";

struct FieldInfo {
  TextSetting Text;
  TextSetting FileName;
  const char* Title;
  const char* Filter;
};

FieldInfo Info(FileField field) {
  switch (field) {
    case FileField::Watermark1: return {S::Watermark1_Text, S::Watermark1_FileName, "Select the first page watermark", kPdfFilter};
    case FileField::Watermark2: return {S::Watermark2_Text, S::Watermark2_FileName, "Select the 2nd and further page watermark", kPdfFilter};
    case FileField::Watermark3: return {S::Watermark3_Text, S::Watermark3_FileName, "Select the last page watermark", kPdfFilter};
    case FileField::Copy1: return {S::Copy1_Text, S::Copy1_FileName, "Select the first copy watermark", kPdfFilter};
    case FileField::Copy2: return {S::Copy2_Text, S::Copy2_FileName, "Select the second copy watermark", kPdfFilter};
    case FileField::Copy3: return {S::Copy3_Text, S::Copy3_FileName, "Select the third copy watermark", kPdfFilter};
    case FileField::TaskRTFTemplate1: return {S::TaskRTFTemplate1_Text, S::TaskRTFTemplate1_FileName, "Select the first task template", "All files (*)|*"};
    case FileField::TaskRTFTemplate2: return {S::TaskRTFTemplate2_Text, S::TaskRTFTemplate2_FileName, "Select the second task template", "All files (*)|*"};
    case FileField::TaskSelectQuery: return {S::TaskSelectQuery_Text, S::TaskSelectQuery_FileName, "Select the task's select query", "All files (*)|*"};
    case FileField::TaskUpdateQuery: return {S::TaskUpdateQuery_Text, S::TaskUpdateQuery_FileName, "Select the task's update query", "All files (*)|*"};
    case FileField::XMLEmailTemplate: return {S::XMLEmailTemplate_Text, S::XMLEmailTemplate_FileName, "Select the invoice template", "XML File (*.xml *.XML)|*.xml;*.XML|All files (*)|*"};
  }
  return {S::Watermark1_Text, S::Watermark1_FileName, "", kPdfFilter};
}


// The local file a name stands for, found without regard to letter case;
// "" when there is none.
std::string ExistingLocalFile(const Process& rt, const std::string& name) {
  if (name.empty()) return {};
  const std::string local = LocalPath(rt, name);
  if (local.empty()) return {};
  const std::string found = TrueCaseFileName(local);
  std::error_code ec;
  return std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

const TextSetting kWatermarks[] = {S::Watermark1_Text, S::Watermark2_Text, S::Watermark3_Text};

}  // namespace

std::string LetterheadFile(const Process& rt, const std::string& fieldText) {
  std::string name = StripDoubleQuotes(Trim(fieldText));
  if (name.empty()) return {};
  const Settings& set = rt.settings;
  const std::string documentRoot = WithBackslash(Trim(set.text(S::DocumentRoot_Text)));
  const std::string programRoot = rt.folders.ProgramFolder;
  const std::pair<const char*, std::string> steps[] = {
      {"%language%", set.text(S::DefaultLanguage_Text)},
      {"%documentroot%\\", documentRoot},
      {"%programroot%\\", programRoot},
      {"%documentroot%", documentRoot},
      {"%programroot%", programRoot},
  };
  std::string found = ExistingLocalFile(rt, name);
  for (const auto& [search, replacement] : steps) {
    if (!found.empty()) break;
    ReplaceAllIgnoreCase(name, search, replacement);
    found = ExistingLocalFile(rt, name);
  }
  return found;
}

void RefreshPdfPreviews(ConsoleSession& s) {
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string file = LetterheadFile(s.rt, s.rt.settings.text(kWatermarks[i]));
    const std::string show = ContainsIgnoreCase(file, ".pdf") ? file : std::string(kBlankPreview);
    PreviewPane& pane = s.view.Forms.Letterheads.Panes[i];
    if (pane.Shown == show) continue;
    pane.Shown = show;
    ++pane.Loads;
  }
}

void PickLetterheadFile(ConsoleSession& s, FileField field) {
  const FieldInfo info = Info(field);
  const std::string held = StripDoubleQuotes(Trim(s.rt.settings.text(info.Text)));
  std::string folder;
  if (!held.empty()) {
    const std::string local = LocalPath(s.rt, held);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(local).parent_path();
    if (!parent.empty() && std::filesystem::is_directory(parent, ec)) folder = parent.string();
  }
  if (folder.empty()) folder = s.rt.folders.ProgramFolder;
  FileChoice choice;
  choice.Title = info.Title;
  choice.Folder = folder;
  choice.Filter = info.Filter;
  const auto chosen = s.prompter.ChooseFile(choice);
  if (!chosen) return;
  const std::string name = field == FileField::XMLEmailTemplate ? StripDoubleQuotes(*chosen) : *chosen;
  s.rt.settings.set(info.FileName, name, SettingOrigin::User);
  s.rt.settings.set(info.Text, name, SettingOrigin::User);
  if (field == FileField::Watermark1 || field == FileField::Watermark2 || field == FileField::Watermark3)
    RefreshPdfPreviews(s);
}

void OpenLetterheadFile(ConsoleSession& s, FileField field) {
  const std::string file = ExistingLocalFile(s.rt, StripDoubleQuotes(Trim(s.rt.settings.text(Info(field).Text))));
  if (!file.empty()) s.shell.Open(file);
}

RotatedName RotatedLetterheadName(const std::string& name, Rotation rotation) {
  RotatedName r;
  r.Base = StripDoubleQuotes(name);
  std::string suffix;
  switch (rotation) {
    case Rotation::Left: suffix = "-left.pdf", r.Turn = pdf::Turn::West; break;
    case Rotation::Right: suffix = "-right.pdf", r.Turn = pdf::Turn::East; break;
    case Rotation::UpsideDown:
      if (ContainsIgnoreCase(name, "-upsidedown.pdf") || ContainsIgnoreCase(name, "-right.pdf") ||
          ContainsIgnoreCase(name, "-left.pdf"))
        suffix = ".pdf";
      else
        suffix = "-upsidedown.pdf", r.Turn = pdf::Turn::South;
      break;
  }
  for (const char* rotated : {"-right.pdf", "-left.pdf", "-upsidedown.pdf"}) ReplaceAllIgnoreCase(r.Base, rotated, ".pdf");
  r.Target = (r.Base.size() >= 4 ? r.Base.substr(0, r.Base.size() - 4) : std::string()) + suffix;
  return r;
}

void RotateLetterhead(ConsoleSession& s, Rotation rotation) {
  const int tab = s.view.Forms.Letterheads.PaperTab;
  if (tab < 0 || tab > 2) return;
  const FileField field = static_cast<FileField>(tab);
  const FieldInfo info = Info(field);
  const RotatedName r = RotatedLetterheadName(s.rt.settings.text(info.Text), rotation);
  const std::string base = LetterheadFile(s.rt, r.Base);
  if (!base.empty() && r.Turn != pdf::Turn::None) {
    // The rotated file is made once, beside the unrotated one.
    const std::string target = base.substr(0, base.size() - 4) + r.Target.substr(r.Base.size() - 4);
    if (!FileExists(target))
      RunPdfStep(s.rt, s.job, CatRequest({base}, {PagesToEnd(1, r.Turn)}, target));
  }
  if (LetterheadFile(s.rt, r.Target).empty()) return;
  s.rt.settings.set(info.FileName, r.Target, SettingOrigin::User);
  s.rt.settings.set(info.Text, r.Target, SettingOrigin::User);
  MarkSettingsDirty(s);
  RefreshPdfPreviews(s);
}

void PdfStandardChosen(ConsoleSession& s, bool pdfx) {
  Settings& set = s.rt.settings;
  if (pdfx && set.checked(S::pdfxx_Checked)) set.setChecked(S::pdfax_Checked, false, SettingOrigin::User);
  if (!pdfx && set.checked(S::pdfax_Checked)) set.setChecked(S::pdfxx_Checked, false, SettingOrigin::User);
  MarkSettingsDirty(s);
}

void CheckPdfPasswords(ConsoleSession& s, bool archivePage) {
  const Settings& set = s.rt.settings;
  const std::string open = Trim(set.text(archivePage ? S::PDFOpenPassWord1_Text : S::PDFOpenPassword_Text));
  const std::string owner = Trim(set.text(archivePage ? S::PDFOwnerPassword1_Text : S::PDFOwnerPassword_Text));
  if (!open.empty() && open == owner)
    s.prompter.Inform(PromptKind::Warning, "Open Password and Owner Password cannot be the same!");
}

}  // namespace zorv
