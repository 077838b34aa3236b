/*
 * Reads the summary fields of a compound document through libgsf, loaded at run time. The file is
 * opened as an input, then as a storage, and both summary streams are read into one metadata
 * object, from which the wanted fields are copied by name. Nothing throws for an unreadable file:
 * each failure leaves the fields concerned empty.
 */
#include "platform/xls/document_summary.h"

#include <gsf/gsf-meta-names.h>

#include <utility>

#include "platform/xls/gsf_library.h"

namespace zorv::xls {
namespace {

// A GObject released when it goes out of scope.
class Owned {
 public:
  // Takes over one reference; a null object is allowed and simply not released.
  Owned(const GsfLibrary& gsf, void* object) : gsf_(gsf), object_(object) {}
  ~Owned() {
    if (object_) gsf_.g_object_unref(object_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  void* get() const { return object_; }

 private:
  const GsfLibrary& gsf_;
  void* object_;
};

}  // namespace

DocumentSummary ReadDocumentSummary(const std::string& path) { return ReadDocumentSummary(path, Gsf()); }

DocumentSummary ReadDocumentSummary(const std::string& path, const GsfLibrary* library) {
  DocumentSummary summary;
  if (!library) return summary;
  const GsfLibrary& gsf = *library;
  gsf.gsf_init();
  GError* error = nullptr;
  const Owned input(gsf, gsf.gsf_input_stdio_new(path.c_str(), &error));
  if (error) gsf.g_error_free(error);
  if (!input.get()) return summary;
  // GLib expects a null error pointer on entry, and the one just freed must not be passed on.
  error = nullptr;
  const Owned storage(gsf, gsf.gsf_infile_msole_new(static_cast<GsfInput*>(input.get()), &error));
  if (error) gsf.g_error_free(error);
  if (!storage.get()) return summary;
  const Owned meta(gsf, gsf.gsf_doc_meta_data_new());
  // The octal escape ends after three digits; a hexadecimal one would swallow the D of the second
  // name.
  for (const char* stream : {"\005SummaryInformation", "\005DocumentSummaryInformation"}) {
    const Owned child(gsf, gsf.gsf_infile_child_by_name(static_cast<GsfInfile*>(storage.get()), stream));
    // A missing stream is passed over, so the other one still supplies its fields.
    if (!child.get()) continue;
    if (GError* failed = gsf.gsf_doc_meta_data_read_from_msole(static_cast<GsfDocMetaData*>(meta.get()),
                                                               static_cast<GsfInput*>(child.get())))
      gsf.g_error_free(failed);
  }
  const std::pair<const char*, std::string DocumentSummary::*> fields[] = {
      {GSF_META_NAME_TITLE, &DocumentSummary::Title},
      {GSF_META_NAME_SUBJECT, &DocumentSummary::Subject},
      {GSF_META_NAME_CREATOR, &DocumentSummary::Author},
      {GSF_META_NAME_MANAGER, &DocumentSummary::Manager},
      {GSF_META_NAME_COMPANY, &DocumentSummary::Company},
      {GSF_META_NAME_CATEGORY, &DocumentSummary::Category},
      {GSF_META_NAME_DESCRIPTION, &DocumentSummary::Comments},
      {GSF_META_NAME_PRESENTATION_FORMAT, &DocumentSummary::PresentationTarget}};
  for (const auto& [name, field] : fields) {
    // A property found in neither stream gives null, and its field stays empty.
    GsfDocProp* prop = gsf.gsf_doc_meta_data_lookup(static_cast<GsfDocMetaData*>(meta.get()), name);
    const GValue* value = prop ? gsf.gsf_doc_prop_get_val(prop) : nullptr;
    // Only text values: a field written as another type says nothing aloud.
    if (value && G_VALUE_TYPE(value) == G_TYPE_STRING)
      if (const char* text = gsf.g_value_get_string(value)) summary.*field = text;
  }
  return summary;
}

}  // namespace zorv::xls
