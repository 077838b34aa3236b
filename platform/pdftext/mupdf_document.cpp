#include "platform/pdftext/mupdf_document.h"

#include <algorithm>
#include <new>
#include <set>

namespace zorv::pdftext {
namespace {

void CollectWarning(void* user, const char* message) {
  auto* into = static_cast<std::string*>(user);
  if (into->size() < 64 * 1024) *into += std::string(message) + "\n";
}

void IgnoreError(void*, const char*) {}

// Pages beneath `node` when every node is a /Pages whose /Count says how many
// and every page a /Page object of its own; -1 otherwise. MuPDF's map leaves
// the places of pages its tree lacks unset, and its walk trusts the counts:
// only on such a tree do the two find the same pages.
// It runs inside fz_try: no C++ exception may leave it.
int SoundPagesBeneath(fz_context* ctx, pdf_obj* node, std::set<int>& seen, int depth) {
  if (depth > 64 || !pdf_is_indirect(ctx, node)) return -1;
  try {
    if (!seen.insert(pdf_to_num(ctx, node)).second) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
  if (pdf_name_eq(ctx, type, PDF_NAME(Page))) return pdf_to_num(ctx, node) > 0 ? 1 : -1;
  if (!pdf_name_eq(ctx, type, PDF_NAME(Pages))) return -1;
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
  if (!pdf_is_array(ctx, kids) || !pdf_is_int(ctx, count)) return -1;
  int pages = 0;
  for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
    const int beneath = SoundPagesBeneath(ctx, pdf_array_get(ctx, kids, i), seen, depth + 1);
    if (beneath < 0) return -1;
    pages += beneath;
  }
  return pages == pdf_to_int(ctx, count) ? pages : -1;
}

}  // namespace

MupdfDocument::MupdfDocument(const std::string& path, const std::string& password) {
  ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx_) throw PdfTextError("Cannot start the PDF reader");
  fz_set_warning_callback(ctx_, CollectWarning, &warnings_);
  fz_set_error_callback(ctx_, IgnoreError, nullptr);
  std::string message;
  int failed = 0;
  fz_var(failed);
  fz_try(ctx_) {
    fz_register_document_handlers(ctx_);
    doc_ = fz_open_document(ctx_, path.c_str());
    if (fz_needs_password(ctx_, doc_) && !fz_authenticate_password(ctx_, doc_, password.c_str()))
      fz_throw(ctx_, FZ_ERROR_GENERIC, "a password is needed, or the one given is wrong");
    pages_ = fz_count_pages(ctx_, doc_);
  }
  fz_catch(ctx_) {
    failed = 1;
  }
  if (failed) {
    message = fz_caught_message(ctx_);
    if (doc_) fz_drop_document(ctx_, doc_);
    fz_drop_context(ctx_);
    throw PdfTextError("Cannot open " + path + ": " + message);
  }
}

MupdfDocument::~MupdfDocument() {
  if (mapped_) pdf_drop_page_tree(ctx_, mapped_);
  fz_drop_document(ctx_, doc_);
  fz_drop_context(ctx_);
}

std::string MupdfDocument::TakeWarnings() {
  fz_flush_warnings(ctx_);
  std::string taken;
  taken.swap(warnings_);
  return taken;
}

bool MupdfDocument::MapPages() {
  pdf_document* pdf = pdf_specifics(ctx_, doc_);
  if (!pdf || mapped_ || pages_ <= 0) return mapped_ != nullptr;
  const int repairs = pdf->repair_attempted;
  std::set<int> seen;  // outside fz_try, whose error jumps skip destructors
  int sound = 0;
  fz_var(sound);
  fz_try(ctx_) {
    pdf_obj* root = pdf_dict_getp(ctx_, pdf_trailer(ctx_, pdf), "Root/Pages");
    // A file repaired on the way is left to the walk, which repairs as it goes.
    sound = SoundPagesBeneath(ctx_, root, seen, 0) == pages_ && pdf_count_pages(ctx_, pdf) == pages_ &&
            pdf->repair_attempted == repairs;
    if (sound) pdf_load_page_tree(ctx_, pdf);
  }
  fz_catch(ctx_) { sound = 0; }
  if (sound) mapped_ = pdf;
  return sound != 0;
}

MupdfDocument::PageMap MupdfDocument::pageMap() const {
  PageMap map;
  if (!mapped_) return map;
  const auto count = static_cast<std::size_t>(mapped_->map_page_count);
  map.Forward.assign(mapped_->fwd_page_map, mapped_->fwd_page_map + count);
  map.Reverse.assign(mapped_->rev_page_map, mapped_->rev_page_map + count);
  return map;
}

void MupdfDocument::UsePageMap(const PageMap& map) {
  pdf_document* pdf = pdf_specifics(ctx_, doc_);
  const auto count = static_cast<int>(map.Forward.size());
  if (!pdf || mapped_ || count == 0 || count != pages_ || map.Reverse.size() != map.Forward.size() ||
      pdf->page_map_nesting != 0)
    return;
  fz_try(ctx_) {
    // What pdf_load_page_tree makes of the tree, as pdf_drop_page_tree frees it.
    pdf->fwd_page_map = fz_malloc_array(ctx_, count, int);
    std::copy(map.Forward.begin(), map.Forward.end(), pdf->fwd_page_map);
    pdf->rev_page_map = fz_malloc_array(ctx_, count, pdf_rev_page_map);
    std::copy(map.Reverse.begin(), map.Reverse.end(), pdf->rev_page_map);
    pdf->map_page_count = count;
    pdf->page_map_nesting = 1;
    mapped_ = pdf;
  }
  fz_catch(ctx_) {
    fz_free(ctx_, pdf->fwd_page_map);
    pdf->fwd_page_map = nullptr;
    fz_free(ctx_, pdf->rev_page_map);
    pdf->rev_page_map = nullptr;
  }
}

MupdfPage::MupdfPage(const MupdfDocument& doc, int index) : ctx_(doc.context()) {
  int failed = 0;
  fz_var(failed);
  fz_try(ctx_) { page_ = fz_load_page(ctx_, doc.document(), index); }
  fz_catch(ctx_) { failed = 1; }
  if (failed) throw PdfTextError(std::string("Cannot read page ") + std::to_string(index + 1) + ": " + fz_caught_message(ctx_));
}

MupdfPage::~MupdfPage() { fz_drop_page(ctx_, page_); }

}  // namespace zorv::pdftext
