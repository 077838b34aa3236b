/*
 * Wraps libgsf, loaded at run time, to make a compound document holding one stream. The
 * constructor opens the output file and puts the storage on top of it; WriteStream adds the stream
 * and closes the storage, so it can be called once. Every libgsf object is held by a pointer that
 * releases it on any way out.
 */
#include "platform/xls/compound_document.h"

#include "platform/xls/gsf_library.h"
#include "platform/xls/xls_writer.h"

namespace zorv::xls {
namespace {

// Carries the library because g_object_unref is reached through its function table.
struct Unref {
  const GsfLibrary* gsf = nullptr;
  void operator()(void* object) const {
    if (object) gsf->g_object_unref(object);
  }
};

// Takes over the error and frees it, so the text is copied out first.
std::string Message(const GsfLibrary& gsf, GError* error, const std::string& fallback) {
  if (!error) return fallback;
  std::string text = error->message ? error->message : fallback;
  gsf.g_error_free(error);
  return text;
}

// The storage as the output it is (GLib's checked cast needs GLib linked).
GsfOutput* AsOutput(GsfOutfile* storage) { return reinterpret_cast<GsfOutput*>(storage); }

}  // namespace

struct CompoundDocument::Handles {
  explicit Handles(const GsfLibrary& library) : gsf(library), file(nullptr, {&library}), storage(nullptr, {&library}) {}
  const GsfLibrary& gsf;
  std::unique_ptr<GsfOutput, Unref> file;
  // Declared after the file, so it is released before the output it writes to.
  std::unique_ptr<GsfOutfile, Unref> storage;
  bool closed = false;
};

CompoundDocument::CompoundDocument(const std::string& path) : CompoundDocument(path, Gsf()) {}

CompoundDocument::CompoundDocument(const std::string& path, const GsfLibrary* library) {
  if (!library) throw XlsError("The spreadsheet library libgsf cannot be loaded");
  h_ = std::make_unique<Handles>(*library);
  const GsfLibrary& gsf = *library;
  gsf.gsf_init();
  GError* error = nullptr;
  h_->file.reset(reinterpret_cast<GsfOutput*>(gsf.gsf_output_stdio_new(path.c_str(), &error)));
  if (!h_->file) throw XlsError(Message(gsf, error, "Cannot create file \"" + path + "\""));
  h_->storage.reset(gsf.gsf_outfile_msole_new(h_->file.get()));
  if (!h_->storage) throw XlsError("Cannot create a compound document in \"" + path + "\"");
}

CompoundDocument::~CompoundDocument() {
  // Closes a storage that no WriteStream call has closed.
  if (h_ && h_->storage && !h_->closed) h_->gsf.gsf_output_close(AsOutput(h_->storage.get()));
}

void CompoundDocument::WriteStream(const std::string& name, const std::string& bytes) {
  const GsfLibrary& gsf = h_->gsf;
  std::unique_ptr<GsfOutput, Unref> stream(gsf.gsf_outfile_new_child(h_->storage.get(), name.c_str(), FALSE), {&gsf});
  if (!stream) throw XlsError("Cannot create the stream " + name);
  const bool written =
      gsf.gsf_output_write(stream.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
  // Results are gathered and judged at the end, so a failed write still closes both stream and
  // storage.
  const bool streamClosed = gsf.gsf_output_close(stream.get());
  stream.reset();
  // Set before closing, so the destructor does not close again even when this fails.
  h_->closed = true;
  const bool storageClosed = gsf.gsf_output_close(AsOutput(h_->storage.get()));
  if (!written || !streamClosed || !storageClosed) throw XlsError("Cannot write the stream " + name);
}

}  // namespace zorv::xls
