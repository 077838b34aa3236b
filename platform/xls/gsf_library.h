// libgsf, loaded when a job first writes a workbook (or a document's summary
// is first read). Linked, it and GLib's object system cost every job's
// start, though few jobs write workbooks. Its GLib helpers come through it
// too. Used inside platform/xls only.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-msole-utils.h>

#include "common/process/run_time_library.h"

namespace zorv::xls {

#define ZORV_GSF_FUNCTIONS(F)                                                                                     \
  F(gsf_init) F(gsf_output_stdio_new) F(gsf_outfile_msole_new) F(gsf_outfile_new_child) F(gsf_output_write)      \
  F(gsf_output_close) F(g_object_unref) F(g_error_free) F(gsf_input_stdio_new) F(gsf_infile_msole_new)          \
  F(gsf_infile_child_by_name) F(gsf_doc_meta_data_new) F(gsf_doc_meta_data_read_from_msole)                      \
  F(gsf_doc_meta_data_lookup) F(gsf_doc_prop_get_val) F(g_value_get_string)

struct GsfLibrary {
  ZORV_GSF_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kGsfFileName = "libgsf-1.so.114";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadGsf(const char* fileName, GsfLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const GsfLibrary* Gsf();

}  // namespace zorv::xls
