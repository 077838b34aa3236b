// Folder-safe names and the file-name case look-up.
#pragma once

#include <string>
#include <string_view>

#include "common/files/folder_listings.h"

namespace zorv {

// Forbidden folder-name characters: bytes 0-31 and " * / : < > ? \ |.
bool IsForbiddenFolderChar(char c);
std::string SafeFolderName(std::string_view name);     // each forbidden character -> "_"
std::string CompactFolderName(std::string_view name);  // forbidden characters and blanks removed
std::string StripFolderName(std::string_view name);    // forbidden characters removed
// `base` followed by `ending`, with `base` cut (between whole characters) so
// that the name, and a writer's temporary beside it (the name and up to 16
// bytes, temporary_files.h), fit the 255 bytes a Linux file name may hold.
std::string FittedFileName(std::string_view base, std::string_view ending);
// The look-up of a name an administrator or a document supplied: the path as
// given when it exists; else each folder and file name that does not exist as
// written is matched in its folder without regard to letter case. A path with
// no such match is returned unchanged. With `listings`, folders already read
// for earlier names are not read again.
std::string TrueCaseFileName(std::string_view path);
std::string TrueCaseFileName(std::string_view path, const FolderListings& listings);

}  // namespace zorv

namespace zorv {

// The folder of a user under the user-data root: SafeFolderName in lower case,
// and never "." or ".." or a name made of dots.
std::string UserFolderName(std::string_view user);

}  // namespace zorv
