// Backgrounds and stamps: another document's page drawn under or over each
// page, as a form XObject placed in the page's trim box.
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

void Overlay(const InputPdf& input, OverlayKind kind, const InputPdf& overlay, const std::string& output,
             const OutputOptions& options) {
  auto pdf = OpenPdf(input);
  auto over = OpenPdf(overlay);
  QPDFPageDocumentHelper pageHelper(*pdf);
  pageHelper.pushInheritedAttributesToPage();
  QPDFPageDocumentHelper overHelper(*over);
  overHelper.pushInheritedAttributesToPage();
  std::vector<QPDFPageObjectHelper> overPages = overHelper.getAllPages();
  if (overPages.empty()) throw PdfError("The overlay PDF has no pages: " + overlay.Path);

  const bool multi = kind == OverlayKind::MultiBackground || kind == OverlayKind::MultiStamp;
  const bool under = kind == OverlayKind::Background || kind == OverlayKind::MultiBackground;
  std::map<std::size_t, QPDFObjectHandle> forms;  // overlay page index -> form in our document
  // Pages that get the same drawing share one content stream (most pages do).
  std::map<std::string, QPDFObjectHandle> streams;
  auto stream = [&](const std::string& content) {
    auto at = streams.find(content);
    if (at == streams.end()) at = streams.emplace(content, pdf->newStream(content)).first;
    return at->second;
  };
  std::vector<QPDFPageObjectHelper> pages = pageHelper.getAllPages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::size_t source = multi ? std::min(i, overPages.size() - 1) : 0;
    auto found = forms.find(source);
    if (found == forms.end())
      found = forms.emplace(source, pdf->copyForeignObject(overPages[source].getFormXObjectForPage())).first;
    QPDFObjectHandle form = found->second;

    QPDFPageObjectHelper& page = pages[i];
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
      resources = QPDFObjectHandle::newDictionary();
      page.getObjectHandle().replaceKey("/Resources", resources);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
      xobjects = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/XObject", xobjects);
    }
    int suffix = 0;
    std::string name = resources.getUniqueResourceName("/Fzorv", suffix);
    xobjects.replaceKey(name, form);
    QPDFObjectHandle::Rectangle box = page.getTrimBox().getArrayAsRectangle();
    std::string placement = "q\n" + page.placeFormXObject(form, name, box, true, true, true) + "\nQ\n";
    if (under) {
      page.addPageContents(stream(placement), true);
    } else {
      // The page's own drawing is closed off so the stamp starts from the
      // initial graphics state.
      page.addPageContents(stream("q\n"), true);
      page.addPageContents(stream("\nQ\n" + placement), false);
    }
  }
  WritePdf(*pdf, output, options);
}

}  // namespace zorv::pdf
