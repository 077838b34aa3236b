#include "viewer/viewer_edition.h"

#include "common/text/text_helpers.h"

namespace zorv {

ViewerEdition EditionForProgram(std::string_view argv0) {
  const std::size_t slash = argv0.find_last_of('/');
  std::string name = ToLower(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
  // A start name of a Windows installation keeps its meaning.
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  ViewerEdition e;
  e.ProgramName = name.empty() ? "scrivanezorvview" : name;
  if (name == "mervoltview") {
    e.CaptionPrefix = "Mervolt® Client - User : ";
    e.Title = "Mervolt ZORV® Client";
    e.TrayHint = "Mervolt® Client";
    e.SettingsFile = "MervoltView.ini";
    e.ScanTemplateFile = "MervoltForm.ini";
    e.SupportProgram = "mervoltsupport";
    e.Synchronises = true;
  } else if (name == "scrivaneproview") {
    e.CaptionPrefix = "Scrivane PRO® Client - User : ";
    e.Title = e.TrayHint = "Scrivane PRO® Client";
    e.SettingsFile = "ScrivaneProView.ini";
    e.ScanTemplateFile = "ScrivaneProForm.ini";
    e.SupportProgram = "scrivaneprosupport";
  } else {
    e.CaptionPrefix = "Scrivane ZORV® Client - User : ";
    e.Title = e.TrayHint = "Scrivane ZORV® Client";
    e.SettingsFile = "ScrivaneZORVView.ini";
    e.ScanTemplateFile = "ScrivaneZORVForm.ini";
    e.SupportProgram = "scrivanesupport";
  }
  return e;
}

}  // namespace zorv
