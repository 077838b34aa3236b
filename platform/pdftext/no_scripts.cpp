// MuPDF's JavaScript and HTML5 parsing, left out. The library reads and
// renders PDF pages: it never turns a document's scripts on and registers
// no HTML document handler. Yet MuPDF's form and document code refer to its
// script engine, and its XML reader to the HTML5 parser, so linking them
// brought libmujs and libgumbo into every job that loads the library, to be
// mapped and bound each time (about a millisecond of CPU a job) for code no
// job runs. Defined here, the linker takes these instead: MuPDF's script
// module is not linked at all, and neither library is needed (--as-needed).
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <gumbo.h>

#include <cstdlib>

// Hidden: they stand in for MuPDF's own inside this library only, and must
// not take the place of another library's in a program that loads both.
#pragma GCC visibility push(hidden)
extern "C" {

// Scripts stay off: a document's script object is never made, so the
// calls that would use one are not reached.
void pdf_enable_js(fz_context*, pdf_document*) {}
void pdf_disable_js(fz_context*, pdf_document*) {}
int pdf_js_supported(fz_context*, pdf_document*) { return 0; }
void pdf_drop_js(fz_context*, pdf_js*) {}
pdf_js_console* pdf_js_get_console(fz_context*, pdf_document*) { return nullptr; }
void pdf_js_set_console(fz_context*, pdf_document*, pdf_js_console*, void*) {}
void pdf_js_event_init(pdf_js*, pdf_obj*, const char*, int) {}
int pdf_js_event_result(pdf_js*) { return 1; }
int pdf_js_event_result_validate(pdf_js*, char** newvalue) {
  if (newvalue) *newvalue = nullptr;
  return 1;
}
char* pdf_js_event_value(pdf_js*) { return nullptr; }
void pdf_js_event_init_keystroke(pdf_js*, pdf_obj*, pdf_keystroke_event*) {}
int pdf_js_event_result_keystroke(pdf_js*, pdf_keystroke_event*) { return 1; }
void pdf_js_execute(pdf_js*, const char*, const char*, char** result) {
  if (result) *result = nullptr;
}

// Reached only through an HTML document, which nothing here opens: a call
// would be a fault of this library, not of a document.
GumboOutput* gumbo_parse_with_options(const GumboOptions*, const char*, size_t) { std::abort(); }
void gumbo_destroy_output(const GumboOptions*, GumboOutput*) { std::abort(); }
const char* gumbo_normalized_tagname(GumboTag) { std::abort(); }

}  // extern "C"
#pragma GCC visibility pop
