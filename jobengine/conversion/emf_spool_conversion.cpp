#include "jobengine/conversion/emf_spool_conversion.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "common/files/file_lock.h"
#include "common/process/process_runner.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_tools.h"
#include "jobengine/analysis/page_text_records.h"
#include "platform/canvas/canvas_svg.h"
#include "platform/canvas/pdf_canvas.h"

namespace zorv {
namespace {

constexpr double kDpi = 300;
// A page of the default size when its metafile names no frame: A4.
constexpr double kA4Width = 2480, kA4Height = 3508;
// Metafiles of at most this many bytes hold nothing to draw.
constexpr std::size_t kEmptyMetafile = 64;
constexpr std::chrono::seconds kPlayerTimeout{60};

// The job's data, mapped read-only: pages are copied out one at a time.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_size <= 0) return;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<const char*>(p);
    size_ = static_cast<std::size_t>(st.st_size);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view view() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

std::string PageFileName(const std::string& folder, int n, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%05d.%s", n, extension);
  return folder + "/" + name;
}

// One page: the metafile filtered, played to SVG by emf2svg-conv and drawn.
void DrawPage(const Process& rt, canvas::PdfCanvas& pdf, std::string_view metafile, EmfFilterState& state,
              const std::string& folder, int n) {
  double width = kA4Width, height = kA4Height;
  if (auto frame = EmfFrameOf(metafile)) {
    width = std::round((frame->Right - frame->Left) / 2540.0 * kDpi);
    height = std::round((frame->Bottom - frame->Top) / 2540.0 * kDpi);
    if (rt.settings.checked(S::Debugging_Checked))
      WriteLog(rt,
               "rclframe(" + std::to_string(frame->Left) + "," + std::to_string(frame->Top) + "," +
                   std::to_string(frame->Right) + "," + std::to_string(frame->Bottom) + ")",
               LogDebug3);
  }
  pdf.BeginPage(width, height, kDpi);
  if (metafile.size() <= kEmptyMetafile) return;
  const FilteredMetafile filtered = FilterEmfRecords(metafile, state);
  if (filtered.Damaged) WriteLog(rt, "EMF page " + std::to_string(n) + ": a record is cut short", LogDebug3);
  const std::string emf = PageFileName(folder, n, "emf");
  const std::string svg = PageFileName(folder, n, "svg");
  struct Remove {
    std::string a, b;
    ~Remove() {
      RemoveFile(a);
      RemoveFile(b);
    }
  } remove{emf, svg};
  WriteWholeFile(emf, filtered.Bytes);
  ProcessRequest player;
  player.Arguments = {"emf2svg-conv", "-i", emf, "-o", svg};
  player.Timeout = kPlayerTimeout;
  player.Limits.CpuSeconds = static_cast<unsigned>(kPlayerTimeout.count());
  player.Limits.AddressSpaceBytes = 2ull << 30;
  const ProcessResult played = RunProcess(player);
  std::string error;
  if (!FileExists(svg)) {
    error = played.StartError.empty() ? "no drawing: " + played.Errors.substr(0, 200) : played.StartError;
  } else if (Outcome drawn = canvas::DrawSvgFile(pdf.context(), svg, 0, 0, width, height); drawn.failed()) {
    error = "not drawn: " + drawn.Failure;
  }
  // The page stays, empty, and the next one follows.
  if (!error.empty()) WriteLog(rt, "EMF page " + std::to_string(n) + " " + error, LogDebug3);
}

}  // namespace

Outcome ConvertEmfData(const Process& rt, JobState& job, const std::string& dataPath, const std::string& pdfPath,
                       EmfFilterState& state) {
  MappedFile data(dataPath);
  const EmfDataKind kind = DetectEmfData(data.view());
  if (kind == EmfDataKind::None) return {};
  WriteLog(rt, std::string("Datatype: EMF ") + (job.identity.JobOrientation == "LANDSCAPE" ? "Landscape" : "Portrait"),
           LogDebug3);
  std::vector<std::string_view> pages;
  if (kind == EmfDataKind::Metafile) {
    pages.push_back(data.view());
  } else {
    EmfWalk walk = WalkEmfSpool(data.view());
    if (walk.Damaged) return Outcome::Failed("The EMF spool data is damaged: a record runs past its end or has no size");
    pages = std::move(walk.Pages);
  }
  if (pages.empty()) return Outcome::Failed("The EMF spool data holds no page");

  // The page files lie beside the PDF, in the job's working folder.
  const std::size_t slash = pdfPath.find_last_of('/');
  const std::string work = slash == std::string::npos ? std::string(".") : pdfPath.substr(0, slash);
  {
    canvas::PdfCanvas pdf(pdfPath);
    int n = 1;
    for (std::string_view page : pages) {
      DrawPage(rt, pdf, page, state, work, n);
      if (page.size() > 16) ++n;
    }
    pdf.Finish();
  }
  if (rt.settings.checked(S::CompressPDFCommandLine_Checked)) RedistillPdf(rt, job, pdfPath);
  WriteLog(rt, "Processing EMF->PDF", LogDebug3);
  return {};
}

Outcome ConvertEmfSpool(const Process& rt, JobState& job) {
  const std::string& spool = job.folders.SpoolFile;
  if (spool.empty()) return {};
  EmfFilterState state;
  state.NonPostScriptHead = !job.identity.PostScriptData;
  const std::string pdf = PortTempFile(rt, job, "old.pdf");
  Outcome o;
  try {
    o = ConvertEmfData(rt, job, spool, pdf, state);
  } catch (const std::exception& e) {
    o = Outcome::Failed(std::string("The EMF spool data could not be drawn: ") + e.what());
  }
  if (o.failed()) RemoveFile(pdf);
  return o;
}

}  // namespace zorv
