// What tells one version of a file from another: a replaced file has a new
// inode, a rewritten one a new time of change or size.
#pragma once

#include <sys/types.h>

#include <string>

namespace zorv {

struct FileStamp {
  bool Exists = false;
  ino_t Inode = 0;
  long long Modified = 0;  // nanoseconds
  long long Size = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file's stamp now; Exists false when it cannot be looked at.
FileStamp StampOf(const std::string& path);

}  // namespace zorv
