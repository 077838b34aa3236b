#include "platform/pdftext/mupdf_document.h"

#include <mupdf/pdf.h>

#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/pdftext/host.h"

// MuPDF's handlers of the kinds of document read here, declared by no
// header of its own.
extern "C" {
extern fz_document_handler pdf_document_handler;
extern fz_document_handler xps_document_handler;
extern fz_document_handler svg_document_handler;
extern fz_document_handler cbz_document_handler;
extern fz_document_handler img_document_handler;
}

namespace zorv::pdftext {
namespace {

// PDF and the page formats beside it, pictures above all, in the order
// fz_register_document_handlers gives them. Its HTML, EPUB and e-book
// handlers are left out: no caller opens such a file, and their layout
// engine brings harfbuzz and glib into every program that reads a page.
void RegisterHandlers(fz_context* ctx) {
  fz_register_document_handler(ctx, &pdf_document_handler);
  fz_register_document_handler(ctx, &xps_document_handler);
  fz_register_document_handler(ctx, &svg_document_handler);
  fz_register_document_handler(ctx, &cbz_document_handler);
  fz_register_document_handler(ctx, &img_document_handler);
}

constexpr std::uintmax_t kMostBytesRead = std::uintmax_t{64} << 20;

// Null for a file too large to hold, or one that cannot be read: MuPDF then
// opens it by name and reports what is wrong with it.
DocumentBytes ReadSmallFile(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMostBytesRead) return nullptr;
  std::optional<std::string> bytes = Host().ReadWholeFile(path);
  if (!bytes) return nullptr;
  return std::make_shared<const std::string>(std::move(*bytes));
}

void CollectWarning(void* user, const char* message) {
  auto* into = static_cast<std::string*>(user);
  if (into->size() < 64 * 1024) *into += std::string(message) + "\n";
}

void IgnoreError(void*, const char*) {}

// The context PrepareDocumentContext made, until a document takes it.
struct SpareContext {
  std::mutex lock;
  fz_context* ctx = nullptr;
  ~SpareContext() {
    if (ctx) fz_drop_context(ctx);
  }
};

SpareContext& Spare() {
  static SpareContext spare;
  return spare;
}

// A context made ahead, its document handlers registered; nullptr when
// there is none.
fz_context* TakeSpareContext() {
  SpareContext& spare = Spare();
  const std::lock_guard<std::mutex> hold(spare.lock);
  return std::exchange(spare.ctx, nullptr);
}

}  // namespace

void PrepareDocumentContext() {
  SpareContext& spare = Spare();
  {
    const std::lock_guard<std::mutex> hold(spare.lock);
    if (spare.ctx) return;
  }
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return;
  fz_set_warning_callback(ctx, IgnoreError, nullptr);
  fz_set_error_callback(ctx, IgnoreError, nullptr);
  int failed = 0;
  fz_var(failed);
  fz_try(ctx) { RegisterHandlers(ctx); }
  fz_catch(ctx) { failed = 1; }
  if (!failed) {
    // MuPDF starts FreeType (some twenty modules) for the first font a
    // context loads and ends it with the last font dropped: half a
    // millisecond of every document read. A built-in face, which the context
    // keeps to its end, keeps it started; a document that names the face
    // finds it loaded, as it would have loaded it.
    fz_try(ctx) { fz_drop_font(ctx, fz_new_base14_font(ctx, "Courier")); }
    fz_catch(ctx) {}
    const std::lock_guard<std::mutex> hold(spare.lock);
    if (!spare.ctx) std::swap(spare.ctx, ctx);
  }
  if (ctx) fz_drop_context(ctx);
}

bool EndsWithPdf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".pdf";
}

MupdfDocument::MupdfDocument(const std::string& path, const std::string& password, DocumentBytes bytes)
    : bytes_(bytes ? std::move(bytes) : ReadSmallFile(path)) {
  ctx_ = TakeSpareContext();
  const bool registered = ctx_ != nullptr;
  if (!ctx_) ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx_) throw PdfTextError("Cannot start the PDF reader");
  fz_set_warning_callback(ctx_, CollectWarning, &warnings_);
  fz_set_error_callback(ctx_, IgnoreError, nullptr);
  std::string message;
  int failed = 0;
  fz_stream* memory = nullptr;
  fz_var(failed);
  fz_var(memory);
  fz_try(ctx_) {
    if (!registered) RegisterHandlers(ctx_);
    if (bytes_) {
      // The name still picks the kind of document, as it does for a file.
      // MuPDF picks the PDF handler, the first registered, for a ".pdf":
      // picking it here saves comparing the name with every handler's
      // extensions and types, a fifth of a millisecond of first touches in
      // a process that opens one document.
      memory = fz_open_memory(ctx_, reinterpret_cast<const unsigned char*>(bytes_->data()), bytes_->size());
      doc_ = EndsWithPdf(path) && pdf_document_handler.open_with_stream
                 ? pdf_document_handler.open_with_stream(ctx_, memory)
                 : fz_open_document_with_stream(ctx_, path.c_str(), memory);
    } else {
      doc_ = fz_open_document(ctx_, path.c_str());
    }
    if (fz_needs_password(ctx_, doc_) && !fz_authenticate_password(ctx_, doc_, password.c_str()))
      fz_throw(ctx_, FZ_ERROR_GENERIC, "a password is needed, or the one given is wrong");
    pages_ = fz_count_pages(ctx_, doc_);
  }
  fz_always(ctx_) { fz_drop_stream(ctx_, memory); }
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
  if (pagesMapped_) pdf_drop_page_tree(ctx_, pdf_specifics(ctx_, doc_));
  fz_drop_document(ctx_, doc_);
  fz_drop_context(ctx_);
}

void MupdfDocument::MapPages() {
  pdf_document* pdf = pdf_specifics(ctx_, doc_);
  if (pagesMapped_ || !pdf) return;
  int mapped = 0;
  fz_var(mapped);
  fz_try(ctx_) {
    pdf_load_page_tree(ctx_, pdf);
    mapped = 1;
  }
  fz_catch(ctx_) {}
  if (!mapped) return;
  // A tree whose leaves and count disagree is walked as before: the map
  // holds no object for a page the tree lacks.
  bool whole = pdf->map_page_count == pages_;
  for (int i = 0; whole && i < pdf->map_page_count; ++i) whole = pdf->fwd_page_map[i] > 0;
  if (whole) whole = LearnLookupKeeps(pdf);
  if (whole) pagesMapped_ = true;
  else pdf_drop_page_tree(ctx_, pdf);
}

// MuPDF 1.21 takes a reference to a page's object for every page it finds
// in the map and never gives it back: each page read would hold its object
// for good, the document's end frees nothing of it. Two look-ups of one page
// tell whether this MuPDF does: the second then holds the object once more.
// False when they tell nothing clear; the tree is then walked.
bool MupdfDocument::LearnLookupKeeps(pdf_document* pdf) {
  pdf_obj* first = nullptr;
  pdf_obj* again = nullptr;
  int before = 0, after = 0;
  fz_var(first);
  fz_var(again);
  fz_var(before);
  fz_var(after);
  fz_try(ctx_) {
    first = pdf_lookup_page_obj(ctx_, pdf, 0);
    before = pdf_obj_refs(ctx_, first);
    again = pdf_lookup_page_obj(ctx_, pdf, 0);
    after = pdf_obj_refs(ctx_, again);
  }
  fz_catch(ctx_) { return false; }
  if (!first || again != first) return false;
  if (after == before) return true;
  if (after != before + 1) return false;
  lookupKeepsPage_ = true;
  pdf_drop_obj(ctx_, first);
  pdf_drop_obj(ctx_, again);
  return true;
}

std::string MupdfDocument::TakeWarnings() {
  fz_flush_warnings(ctx_);
  std::string taken;
  taken.swap(warnings_);
  return taken;
}

MupdfPage::MupdfPage(const MupdfDocument& doc, int index) : ctx_(doc.context()) {
  int failed = 0;
  fz_var(failed);
  fz_try(ctx_) { page_ = fz_load_page(ctx_, doc.document(), index); }
  fz_catch(ctx_) { failed = 1; }
  if (failed) throw PdfTextError(std::string("Cannot read page ") + std::to_string(index + 1) + ": " + fz_caught_message(ctx_));
  // A page made afresh (an open one is handed out again, held once more)
  // gives back the reference its look-up in the map kept.
  if (doc.lookupKeepsPage() && page_->refs == 1)
    if (pdf_page* pdfPage = pdf_page_from_fz_page(ctx_, page_)) pdf_drop_obj(ctx_, pdfPage->obj);
}

MupdfPage::~MupdfPage() { fz_drop_page(ctx_, page_); }

}  // namespace zorv::pdftext
