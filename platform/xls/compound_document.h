// A compound document (OLE structured storage) file, as the BIFF5 and
// BIFF8 workbooks are stored: created at once, one stream written, closed.
#pragma once

#include <memory>
#include <string>

namespace zorv::xls {

struct GsfLibrary;

class CompoundDocument {
 public:
  // Creates the file (an existing one is replaced); throws XlsError.
  explicit CompoundDocument(const std::string& path);
  // The same with a given libgsf (nullptr: none could be loaded).
  CompoundDocument(const std::string& path, const GsfLibrary* library);
  ~CompoundDocument();
  CompoundDocument(const CompoundDocument&) = delete;
  CompoundDocument& operator=(const CompoundDocument&) = delete;

  // Writes the stream and closes the file; throws XlsError.
  void WriteStream(const std::string& name, const std::string& bytes);

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
};

}  // namespace zorv::xls
