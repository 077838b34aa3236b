#include "platform/pdftext/page_workers.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/pdftext/host.h"

namespace zorv::pdftext {

int PageThreads(int pageCount) { return Host().PageWorkerThreads(pageCount); }

void ForEachPage(MupdfDocument& doc, const std::string& path, const std::string& password, int threads,
                 const std::function<void(MupdfDocument&, int)>& read) {
  const int pageCount = doc.pageCount();
  std::atomic<int> next{0};
  auto work = [&](MupdfDocument& own) {
    own.MapPages();
    for (int index = next++; index < pageCount; index = next++) read(own, index);
  };
  Host().RunAlongside(
      std::min(threads, pageCount) - 1,
      [&] {
        std::unique_ptr<MupdfDocument> copy;
        try {
          copy = std::make_unique<MupdfDocument>(path, password, doc.bytes());
        } catch (const std::exception&) {
          return;  // the other threads read its pages
        }
        copy->TakeWarnings();
        work(*copy);
      },
      [&] { work(doc); });
}

}  // namespace zorv::pdftext
