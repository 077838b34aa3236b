#include "common/files/file_stamp.h"

#include <sys/stat.h>

namespace zorv {

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  FileStamp s;
  if (::stat(path.c_str(), &st) != 0) return s;
  s.Exists = true;
  s.Inode = st.st_ino;
  s.Modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.Size = st.st_size;
  return s;
}

}  // namespace zorv
