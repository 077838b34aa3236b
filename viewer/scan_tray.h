// The user's scan tray (the "Scan Tray" folder): pictures dropped, pasted or
// put there wait for the next scan, which takes the JPEG and BMP files.
#pragma once

#include <string>
#include <vector>

namespace zorv {

std::string ScanTrayFolder(const std::string& userFolder);

// Entries of the tray whose names do not begin with ".".
int ScanTrayCount(const std::string& userFolder);

// The pictures a scan takes (".jpg" and ".bmp" in any letter case), by name.
std::vector<std::string> ScanTrayPictures(const std::string& userFolder);

// Copies each dropped ".jpg" or ".bmp" file into the tray under its own
// name, replacing one of that name; other files stay out. The files copied.
int DropIntoScanTray(const std::string& userFolder, const std::vector<std::string>& files);

// Where a pasted picture goes: "<counter, six digits>.bmp" after `counter`
// counted up, skipping names a waiting picture already has.
std::string NextPastePath(const std::string& userFolder, int& counter);

}  // namespace zorv
