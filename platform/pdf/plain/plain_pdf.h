// A PDF file read from its bytes, without qpdf, where it is written to the
// letter as this program and Ghostscript write them: a header at the start,
// cross-reference tables of 20-byte entries back through each /Prev, no
// encryption, no cross-reference streams, and each object where its entry
// says, "<number> <generation> obj ... endobj". A file that is anything else
// is declined (Open gives nothing, and Get or Pages give nothing when an
// object is not plain); qpdf then reads it, as it reads every other file.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_lock.h"
#include "platform/pdf/plain/pdf_value.h"

namespace zorv::pdf::plain {

// An object of the file. Its value's bytes are held here, so it stays where it is.
struct Object {
  std::string Bytes;  // the object's bytes up to its stream's data
  Value Contents;     // the object; a stream's dictionary
  bool Stream = false;
  long long DataAt = 0;  // a stream's bytes in the file
  long long DataLength = 0;
};

// A page of the page tree, and the attributes it lacks that a node above
// holds (/Resources, /MediaBox, /CropBox, /Rotate), from the nearest one:
// what the page has when it stands alone.
struct TreePage {
  ObjectId Id;
  std::vector<std::pair<std::string_view, const Value*>> Inherited;
};

class PlainPdf {
 public:
  // How the bytes are read: a document at once, a tray (any size, of which
  // an update needs a few objects) a window at a time.
  enum class Reading { Whole, Windows };

  // The first `size` bytes of the open file; nothing when it is not plain.
  static std::unique_ptr<PlainPdf> Open(UniqueFd file, off_t size, Reading reading);
  static std::unique_ptr<PlainPdf> Open(const std::string& path, Reading reading);
  // A file's bytes read before.
  static std::unique_ptr<PlainPdf> OfBytes(std::string bytes);

  // The header's version, "1.7".
  const std::string& Version() const { return version_; }
  // The newest trailer, and where its cross-reference starts.
  const Value& Trailer() const { return trailer_->Contents; }
  long long NewestXref() const { return newest_; }
  off_t Size() const { return size_; }
  int fd() const { return file_.get(); }

  // Object `id`. `found` false (and nullptr) where the file has no such
  // object, which a reader takes for null; nullptr with `found` true where
  // it has one that is not plain.
  const Object* Get(ObjectId id, bool& found);
  // The object a reference names when it is there and plain.
  const Object* Resolve(const Value& reference);
  // A stream's bytes as they are in the file.
  std::string Data(const Object& stream) const;

  // The pages in order, walked from the catalog: every node "/Type /Pages"
  // with its kids and a /Count of what they hold, every leaf "/Type /Page",
  // none reached twice. Nothing for any other page tree.
  std::optional<std::vector<TreePage>> Pages();

 private:
  struct Subsection {
    long long First = 0;
    long long Count = 0;
    long long Entries = 0;  // where its first entry starts
  };

  PlainPdf(UniqueFd file, off_t size) : file_(std::move(file)), size_(size) {}
  // Up to `length` bytes from `offset` on, fewer where the file ends; the
  // view holds until the next call.
  std::string_view Bytes(long long offset, std::size_t length);
  // The header and the cross-reference chain; false when not plain.
  bool ReadHead();
  bool ReadChain();
  bool ReadSection(long long at, std::vector<Subsection>& section, long long& trailerAt, long long& highest);
  // Where object `id` starts as the newest section listing its number says.
  std::optional<long long> Offset(ObjectId id) const;
  // The object at `offset`, its stream's length not yet known; nothing when not plain.
  std::unique_ptr<Object> ReadObject(long long offset, ObjectId id);
  // The trailer's dictionary at `offset`; nothing when not plain.
  std::unique_ptr<Object> ReadTrailer(long long offset);
  // The value under `key` where it stands for one: null, or a reference to
  // nothing or to null, is as good as absent.
  const Value* Held(const Value& dictionary, std::string_view key);
  // The attributes the nodes above hold, nearest last.
  using Attributes = std::vector<std::pair<std::string_view, const Value*>>;
  bool WalkPages(ObjectId node, int depth, const Attributes& above, std::vector<TreePage>& pages,
                 std::map<ObjectId, bool>& seen);

  UniqueFd file_;
  off_t size_ = 0;
  bool whole_ = false;
  std::string bytes_;  // the whole file, or the window
  long long bytesAt_ = 0;
  std::string version_;
  long long newest_ = 0;
  std::vector<std::vector<Subsection>> sections_;  // the newest first
  std::unique_ptr<Object> trailer_;
  std::map<ObjectId, std::unique_ptr<Object>> objects_;  // read so far; nullptr for ones not plain
};

// The number of pages of a plain file, as its page tree holds them; nothing
// for any other file.
std::optional<int> PlainPageCount(const std::string& path);
std::optional<int> PlainPageCountOfBytes(std::string bytes);

}  // namespace zorv::pdf::plain
