#include "platform/xls/compound_document.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "platform/xls/xls_writer.h"

namespace zorv::xls {
namespace {

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};

std::string Message(GError* error, const std::string& fallback) {
  if (!error) return fallback;
  std::string text = error->message ? error->message : fallback;
  g_error_free(error);
  return text;
}

}  // namespace

struct CompoundDocument::Handles {
  std::unique_ptr<GsfOutput, Unref> file;
  std::unique_ptr<GsfOutfile, Unref> storage;
  bool closed = false;
};

CompoundDocument::CompoundDocument(const std::string& path) : h_(std::make_unique<Handles>()) {
  gsf_init();
  GError* error = nullptr;
  h_->file.reset(reinterpret_cast<GsfOutput*>(gsf_output_stdio_new(path.c_str(), &error)));
  if (!h_->file) throw XlsError(Message(error, "Cannot create file \"" + path + "\""));
  h_->storage.reset(gsf_outfile_msole_new(h_->file.get()));
  if (!h_->storage) throw XlsError("Cannot create a compound document in \"" + path + "\"");
}

CompoundDocument::~CompoundDocument() {
  if (h_->storage && !h_->closed) gsf_output_close(GSF_OUTPUT(h_->storage.get()));
}

void CompoundDocument::WriteStream(const std::string& name, const std::string& bytes) {
  std::unique_ptr<GsfOutput, Unref> stream(gsf_outfile_new_child(h_->storage.get(), name.c_str(), FALSE));
  if (!stream) throw XlsError("Cannot create the stream " + name);
  const bool written = gsf_output_write(stream.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
  const bool streamClosed = gsf_output_close(stream.get());
  stream.reset();
  h_->closed = true;
  const bool storageClosed = gsf_output_close(GSF_OUTPUT(h_->storage.get()));
  if (!written || !streamClosed || !storageClosed) throw XlsError("Cannot write the stream " + name);
}

}  // namespace zorv::xls
