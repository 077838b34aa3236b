// The client viewer's settings in the user's folder: its settings file, with
// the main window's section [TForm1] (the user's printers that jobs read
// among them) and the PDF Action dialog's [TForm2], and its scan template
// file, a section per template number. Both keep the INI form of the
// program's own stores; the MAPI password is kept scrambled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

struct ViewerSettingsFiles {
  std::string Settings;      // "<folder>/ScrivaneZORVView.ini" or the edition's name
  std::string ScanTemplate;  // "<folder>/ScrivaneZORVForm.ini" or the edition's name
};

// The declared settings of a viewer store (StoreViewer, StoreViewerDialog,
// StoreViewerScan), in the order of the table.
std::vector<const SettingDeclaration*> ViewerStoreKeys(std::uint16_t store);

// Both sections of the settings file, then the scan template file's section
// of the restored FormNumber ("--" for none). Missing files restore nothing.
void RestoreViewerSettings(Process& rt, const ViewerSettingsFiles& files);
// Writes them back, keeping every other line of the files.
Outcome SaveViewerSettings(Process& rt, const ViewerSettingsFiles& files);

// The file named `name` in `folder`, found in any letter case (a user's
// viewer may spell its settings file otherwise than a job asks for it);
// `folder/name` when none is there.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace zorv
