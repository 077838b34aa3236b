#include "platform/gsresident/gs_template_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/rseq.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/files/file_lock.h"
#include "common/text/postscript_text.h"
#include "common/process/copied_pages.h"
#include "common/process/huge_page_heap.h"
#include "common/process/process_runner.h"
#include "common/process/start_up_pages.h"
#include "common/process/tuning_switch.h"

namespace zorv::gsresident {
namespace {

namespace fs = std::filesystem;

// The Times, Helvetica and Courier families: what ERP and host print
// streams set their text in, relying on the printer's own fonts.
constexpr const char* kPreloadedFaces =
    "mark [/Helvetica /Helvetica-Bold /Helvetica-Oblique /Helvetica-BoldOblique /Times-Roman /Times-Bold "
    "/Times-Italic /Times-BoldItalic /Courier /Courier-Bold /Courier-Oblique /Courier-BoldOblique] "
    "{ { findfont pop } stopped pop } forall cleartomark\n";

constexpr std::size_t kMessageLimit = 1 << 20;  // as much as a Ghostscript process's output is kept
// Text beyond this is left to the job to read: the result crosses two pipes
// and a socket whole.
constexpr std::size_t kTextLimit = 8 << 20;

Clock::time_point Forever() { return Clock::now() + std::chrono::hours(24 * 366); }

struct Captured {
  std::string out, err;
};

int Keep(std::string& into, const char* text, int n) {
  if (n > 0 && into.size() < kMessageLimit)
    into.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), kMessageLimit - into.size()));
  return n;
}
int CaptureOut(void* handle, const char* text, int n) { return Keep(static_cast<Captured*>(handle)->out, text, n); }
int CaptureErr(void* handle, const char* text, int n) { return Keep(static_cast<Captured*>(handle)->err, text, n); }

// The exit status the gs program gives for an interpreter's last code.
int ExitStatus(int code) {
  switch (code) {
    case 0:
    case gs_error_Info:
    case gs_error_Quit:
      return 0;
    case gs_error_Fatal:
      return 1;
    default:
      return 255;
  }
}

// pdfwrite dates a document when its device opens, which for a template is
// before its job. The job's own date goes in first, in pdfwrite's own form;
// anything the document sets later still wins, as it does in a Ghostscript
// process. With SOURCE_DATE_EPOCH Ghostscript takes its date from there, as
// it does anyway.
std::string DocumentDateMark() {
  if (std::getenv("SOURCE_DATE_EPOCH")) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return {};
  long offset = local.tm_gmtoff / 60;
  const char sign = offset == 0 ? 'Z' : offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char date[64];
  std::snprintf(date, sizeof date, "(D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld')", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60,
                offset % 60);
  return std::string("[ /CreationDate ") + date + " /ModDate " + date + " /DOCINFO pdfmark\n";
}

void SendResult(int status, const Captured& captured, std::vector<std::string> textPages = {}) {
  std::vector<std::string> fields = {"result", std::to_string(status), captured.out + captured.err};
  if (!textPages.empty()) {
    fields.emplace_back("text");
    fields.insert(fields.end(), std::make_move_iterator(textPages.begin()), std::make_move_iterator(textPages.end()));
  }
  SendMessage(kResultFd, EncodeFields(fields), Forever());
}

// The extractor's pages of the document the child wrote, with the job's
// options; empty when it cannot read them (the job then reads the file).
std::vector<std::string> ReadText(const TextReader* text, const std::vector<std::string>& options,
                                  const std::string& output, const std::string& jobFolder) {
  if (!text || options.empty()) return {};
  std::vector<std::string> args = options;
  args.insert(args.end(), {output, "-"});
  std::optional<std::vector<std::string>> pages;
  try {
    pages = text->Read(args, jobFolder);
  } catch (const std::exception&) {
    return {};
  }
  std::size_t size = 0;
  if (pages)
    for (const std::string& page : *pages) size += page.size();
  if (!pages || pages->empty() || size > kTextLimit) return {};
  return std::move(*pages);
}

void UseTemporaryFolder(const std::string& folder) {
  ::setenv("TMPDIR", folder.c_str(), 1);
  ::setenv("TEMP", folder.c_str(), 1);
  ::setenv("TMP", folder.c_str(), 1);
}

// A child of our parent, like fork otherwise: the converter waits for it,
// gets its CPU time and sees the signal that ended it.
pid_t ForkForParent() {
  return static_cast<pid_t>(::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

// pdfwrite opened its temporary files (in the template's folder) when the
// template started it, and a fork shares them, offsets and all: one job's
// streams would land in the next job's file. The child puts a private copy
// of each (content and offset) under the same descriptor, in its job folder.
bool TakePrivateCopies(const std::string& templateFolder, const std::string& jobFolder, std::string& error) {
  std::vector<int> shared;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) {
    error = "cannot list the interpreter's files";
    return false;
  }
  const std::string prefix = templateFolder + "/";
  while (dirent* e = ::readdir(fds)) {
    const int fd = std::atoi(e->d_name);
    if (fd < 0 || e->d_name[0] < '0' || e->d_name[0] > '9' || fd == ::dirfd(fds)) continue;
    char target[4096];
    const ssize_t n = ::readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)).substr(0, prefix.size()) == prefix)
      shared.push_back(fd);
  }
  ::closedir(fds);
  for (const int fd : shared) {
    std::string name = (fs::path(jobFolder) / "gs_XXXXXX").string();
    UniqueFd copy(::mkostemp(name.data(), O_CLOEXEC));
    if (!copy.valid()) {
      error = "cannot make a temporary file in " + jobFolder;
      return false;
    }
    ::unlink(name.c_str());
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    char buffer[65536];
    off_t at = 0;
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got)
      if (::write(copy.get(), buffer, static_cast<std::size_t>(got)) != got) {
        error = "cannot copy a temporary file";
        return false;
      }
    const int flags = ::fcntl(fd, F_GETFD);
    if (offset < 0 || ::lseek(copy.get(), offset, SEEK_SET) != offset ||
        ::dup3(copy.get(), fd, (flags & FD_CLOEXEC) ? O_CLOEXEC : 0) != fd) {
      error = "cannot replace a temporary file";
      return false;
    }
  }
  return true;
}

// True when `path` ends as pdfwrite ends a document it has written out.
bool EndsAsAWholePdf(const std::string& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return false;
  const off_t size = ::lseek(file.get(), 0, SEEK_END);
  char tail[32];
  const off_t from = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail));
  const ssize_t n = ::pread(file.get(), tail, sizeof tail, from);
  return n > 0 && std::string_view(tail, static_cast<std::size_t>(n)).find("%%EOF") != std::string_view::npos;
}

// pdfwrite writes out its whole document when its output file changes, in
// a few milliseconds; shutting the interpreter down would write it too, but
// spends most of a small job's closing time freeing what the child's end
// frees anyway. False (the shutdown then finishes it) when the document is
// not whole after all: one that left pdfwrite for another device, say.
bool FinishDocument(void* gs, const std::string& output) {
  return gsapi_set_param(gs, "OutputFile", "/dev/null", gs_spt_string) >= 0 && EndsAsAWholePdf(output);
}

// What a child readies before its document: private copies of pdfwrite's
// files and its output opened in its job folder (pdfwrite opens a device
// afresh for a new file, a good part of a small job's time). A child forked
// ahead does it while it waits (`ahead`); `code` is the interpreter's last code.
struct Readied {
  std::string folder;
  int code = 0;
  std::string error;     // the private copies could not be made
  std::string dateMark;  // the date mark made ahead, where one was
};

Readied ReadyForJob(void* gs, const std::string& templateFolder, const std::string& jobFolder, bool ahead) {
  Readied r;
  r.folder = jobFolder;
  UseTemporaryFolder(jobFolder);
  if (!TakePrivateCopies(templateFolder, jobFolder, r.error)) return r;
  // The interpreter may use its job folder as a Ghostscript process may use
  // its TMPDIR (the template's folder, which it was started with, is gone);
  // the job's file goes there instead of the template's empty output.
  const std::string jobFiles = jobFolder + "/*";
  for (const int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
    if (r.code >= 0) r.code = gsapi_add_control_path(gs, type, jobFiles.c_str());
  if (r.code >= 0) {
    // Ghostscript reads "%d" in an output name as a page number; "%%" is one "%".
    std::string name;
    for (const char c : JobOutputPath(jobFolder)) name += c == '%' ? std::string("%%") : std::string(1, c);
    const std::string switchOutput = "<< /OutputFile " + PostScriptString(name) + " >> setpagedevice\n";
    int exitCode = 0;
    r.code = gsapi_run_string(gs, switchOutput.c_str(), 0, &exitCode);
    // The first date mark in a copy costs more than a millisecond (its pages
    // of the interpreter are touched first): a copy readied ahead makes one
    // while it waits, which the job's own replaces (or is, in the same second).
    if (r.code >= 0 && ahead) {
      if (std::string mark = DocumentDateMark(); !mark.empty() && gsapi_run_string(gs, mark.c_str(), 0, &exitCode) >= 0)
        r.dateMark = std::move(mark);
    }
  }
  return r;
}

// What a job asked of its child besides the conversion: the text of the
// document, read with these extractor options (none: not asked).
struct TextAsked {
  const TextReader* text = nullptr;  // null: none was loaded
  std::vector<std::string> options;
  std::string output, jobFolder;
};

// Room for a job's message as the template passes it on: its folder, its
// files and code, its text options; a longer one grows it.
constexpr std::size_t kMessageRoom = 16 << 10;

// Copies the pages the template will write when the next job's message
// comes, which it shares with the child it has just forked, as a write
// would and their bytes unchanged, now, while no job waits: the room the
// message is received into, and the thread's restartable-sequence area,
// which the kernel writes each time it schedules the template again.
void CopyWhatTheNextJobWrites(const std::string& message) {
  const auto copy = [](const void* from, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(from) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + size + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  };
  copy(message.data(), message.capacity() + 1);
  if (__rseq_size > 0) copy(static_cast<char*>(__builtin_thread_pointer()) + __rseq_offset, __rseq_size);
}

// How many of the template's pages the copies forked ahead copy before
// their job: about what a small job's copy copies (some 140 pages at 10
// pages, 100 at 100), with room for a mix of jobs; at most 4 MiB a copy.
constexpr std::size_t kPagesCopiedAhead = 1024;

// What a copy forked ahead copies of the template before its job, and
// whether it learns for the copies after it what its job copied.
struct PagesAhead {
  CopiedPagesList* list = nullptr;
  bool learn = false;
};

// What a copy forked ahead learns for the next: the template's pages it
// still shared when its job came.
struct PagesToLearn {
  CopiedPagesList* list = nullptr;
  std::vector<std::uintptr_t> shared;
};

// A job child's result, once the template has closed `hand` (it has told
// the converter the child's pid on the pipe the result goes to); the child
// ends. A document converted has its text read meanwhile, where asked.
// Once the result is sent, the pages its job copied of the template are
// left for the copies forked ahead after it.
[[noreturn]] void Answer(int hand, int status, const Captured& captured, const PagesToLearn& learn,
                         const TextAsked& asked = {}) {
  std::vector<std::string> textPages;
  if (status == 0) textPages = ReadText(asked.text, asked.options, asked.output, asked.jobFolder);
  char ignored;
  while (::read(hand, &ignored, 1) > 0) {
  }
  SendResult(status, captured, std::move(textPages));
  // The converter, woken by the answer, is mostly queued on this CPU: it
  // passes the answer on before this copy learns its pages and ends, which
  // takes a millisecond or two.
  ::sched_yield();
  if (learn.list && !learn.shared.empty()) learn.list->Add(PagesCopiedSince(learn.shared));
  ::_exit(0);
}

// One job, in a child of the converter with a copy of the template's
// interpreter. It takes its job from `hand`, which closes once the
// converter knows the child's pid: the child converts meanwhile and only
// its answer waits for that, as it shares the pipe the template tells the
// converter the pid on. `ahead`: forked before its job came, readied for
// `aheadFolder` when that is given. `text`: the text reading the template
// loaded, where jobs may ask for their text; `loadBeside`, where the
// template has not loaded it yet, the reading this child loads itself beside
// its conversion. `pages`: what a child forked ahead copies of the template
// before its job.
[[noreturn]] void RunJobChild(void* gs, Captured& captured, const std::string& templateFolder,
                              const ServerSetup& setup, pid_t converter, UniqueFd hand, bool ahead,
                              const std::string& aheadFolder, const TextReader* text, const TextReader* loadBeside,
                              PagesAhead pages) {
  ::prctl(PR_SET_NAME, ahead ? "zorvconv-spare" : "zorvconv-busy");
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != converter) ::_exit(0);
  ::close(kGoFd);  // the next job's message is the template's
  ::signal(SIGPIPE, SIG_DFL);  // as in a Ghostscript process; the template ignores it
  std::optional<Readied> readied;
  if (!aheadFolder.empty()) readied = ReadyForJob(gs, templateFolder, aheadFolder, true);
  // What the job takes of the heap beyond the interpreter's comes from huge
  // pages of its own, a fault per 2 MiB instead of per 4 KiB. A copy forked
  // ahead sets that up while it waits, readied: nothing of the heap is
  // taken again before its job's message, so a copy waiting between jobs
  // holds no huge page.
  const auto useHugePages = [] {
    UseHugePagesForHeap();
    PutHeapOnHugePages();
  };
  // Each page of the template a job writes is copied at a fault: a copy
  // forked ahead copies those the jobs before it copied while it waits,
  // and, where it learns, notes which it still shares, so that its own
  // job's copies are told in turn. Both before its heap grows for huge
  // pages: the reading then covers only the template's.
  PagesToLearn learn;
  if (ahead && pages.list) {
    CopyPagesAhead(pages.list->Read());
    if (pages.learn) learn = {pages.list, PagesSharedWithParent()};
  }
  if (ahead) useHugePages();
  auto message = ReceiveMessage(hand.get(), Forever());
  auto decoded = message ? DecodeFields(*message) : std::nullopt;
  if (!decoded || decoded->size() < 2 || (*decoded)[0] != "job") ::_exit(0);  // let go unused
  const std::vector<std::string>& fields = *decoded;
  if (ahead) ::prctl(PR_SET_NAME, "zorvconv-busy");
  if (!ahead) useHugePages();
  if (setup.CpuSeconds > 0) {
    // SIGXCPU at the limit, SIGKILL a second later; a child's count starts at its fork.
    const rlimit r{setup.CpuSeconds, setup.CpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &r);
  }
  const std::string& jobFolder = fields[1];
  if (!readied || readied->folder != jobFolder) readied = ReadyForJob(gs, templateFolder, jobFolder, false);
  if (!readied->error.empty()) {
    captured.err += readied->error + "\n";
    Answer(hand.get(), 1, captured, learn);
  }
  const std::string output = JobOutputPath(jobFolder);
  TextAsked asked{text, {}, output, jobFolder};
  for (std::size_t i = 2; i + 1 < fields.size(); i += 2)
    if (fields[i] == "text") asked.options = DecodeFields(fields[i + 1]).value_or(std::vector<std::string>());
  // The first job of a template started for it would otherwise read its
  // text itself, after the conversion, loading the library first (some 8 ms
  // at 10 pages); loaded here, it costs the job nothing it waits for.
  bool loadedBeside = false;
  std::thread loading;
  if (!text && loadBeside && !asked.options.empty()) {
    try {
      loading = std::thread([&loadedBeside, loadBeside] { loadedBeside = loadBeside->Load(); });
    } catch (const std::system_error&) {
      // The job reads its text itself.
    }
  }
  int code = readied->code;
  int exitCode = 0;
  // A date made ahead in the same second as the job's is the job's already.
  if (code >= 0) {
    if (const std::string mark = DocumentDateMark(); !mark.empty() && mark != readied->dateMark)
      gsapi_run_string(gs, mark.c_str(), 0, &exitCode);
  }
  for (std::size_t i = 2; i + 1 < fields.size(); i += 2) {
    if (code < 0 || fields[i] == "text") continue;
    const std::string& step = fields[i + 1];
    code = fields[i] == "file" ? gsapi_run_file(gs, step.c_str(), 0, &exitCode)
                               : gsapi_run_string(gs, step.c_str(), 0, &exitCode);
  }
  if (loading.joinable()) {
    loading.join();
    if (loadedBeside) asked.text = loadBeside;
  }
  if (code == 0 && FinishDocument(gs, output)) Answer(hand.get(), 0, captured, learn, asked);
  const int closing = gsapi_exit(gs);
  if (code == 0 || code == gs_error_Quit) code = closing;
  gsapi_delete_instance(gs);
  Answer(hand.get(), ExitStatus(code), captured, learn, asked);
}

// A job's child as the template sees it: its pid and the write end of the
// pipe it takes its job from.
struct Child {
  pid_t pid = -1;
  UniqueFd hand;
};

Child ForkChild(void* gs, Captured& captured, const std::string& folder, const ServerSetup& setup, pid_t converter,
                const TextReader* text, PagesAhead pages, bool ahead, const std::string& aheadFolder = {},
                const TextReader* loadBeside = nullptr) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  UniqueFd read(ends[0]), write(ends[1]);
  const pid_t pid = ForkForParent();
  if (pid == 0) {
    write = UniqueFd();
    RunJobChild(gs, captured, folder, setup, converter, std::move(read), ahead, aheadFolder, text, loadBeside, pages);
  }
  if (pid < 0) return {};
  return {pid, std::move(write)};
}

}  // namespace

[[noreturn]] void RunTemplateProcess(const WorkerKey& key, const std::string& folder, const ServerSetup& setup,
                                     const TextReader& reader, bool jobWaiting) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A child that went before it took its job is an error of the write, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  // Its name tells it from a child running a job (ps, and tests that look
  // for what still runs of a job).
  ::prctl(PR_SET_NAME, "zorvconv-ready");
  const pid_t converter = ::getppid();
  if (setup.AddressSpaceBytes > 0 && !BuiltWithAddressSanitizer()) {
    // Inherited by every child: a job's heap grows from the started interpreter's.
    const rlimit r{setup.AddressSpaceBytes, setup.AddressSpaceBytes};
    ::setrlimit(RLIMIT_AS, &r);
  }
  UseTemporaryFolder(folder);
  // Started, the interpreter grew its heap step by step and gave the top
  // back as often: some 4 ms of a job waiting for it.
  GrowHeapInLargeSteps();

  Captured captured;
  if (!key.WorkingFolder.empty() && ::chdir(key.WorkingFolder.c_str()) != 0) {
    captured.err = "cannot enter the working folder " + key.WorkingFolder + "\n";
    SendResult(1, captured);
    ::_exit(0);
  }

  void* gs = nullptr;
  int code = 0;
  if (gsapi_new_instance(&gs, &captured) < 0) {
    gs = nullptr;
    code = gs_error_Fatal;
  } else {
    gsapi_set_stdio(gs, nullptr, CaptureOut, CaptureErr);
    gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
    std::vector<std::string> args = {"gs"};
    args.insert(args.end(), key.Switches.begin(), key.Switches.end());
    // Nothing is written before a job's child names its own file.
    args.push_back("-sOutputFile=/dev/null");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    code = gsapi_init_with_args(gs, static_cast<int>(argv.size()), argv.data());
  }
  if (code < 0) {
    if (gs) {
      gsapi_exit(gs);
      gsapi_delete_instance(gs);
    }
    SendResult(ExitStatus(code), captured);
    ::_exit(0);
  }
  // Loading a font is most of a small document's conversion: the faces
  // that business documents name without embedding them are loaded once,
  // here, and every job finds them loaded. A face that is missing is left
  // to the job, which substitutes as a Ghostscript process would; what the
  // loading printed is none of a job's output.
  // A job's text is read here too, by its child: the reading, loaded and
  // readied once, costs a job neither its loading nor the first touches of
  // its setting up. Without it (tuning off, or it cannot be loaded) the
  // jobs read their text themselves.
  // Both take some 85 ms: a template started for a job that waits forks
  // that job's child first, which loads the faces its document names as a
  // Ghostscript process does, and the text reading beside its conversion.
  const TextReader* text = nullptr;
  const bool readable = TuningOn() && reader.Load && reader.Read;
  bool warmed = false;
  const auto warm = [&] {
    if (std::exchange(warmed, true)) return;
    int preloaded = 0;
    gsapi_run_string(gs, kPreloadedFaces, 0, &preloaded);
    captured = Captured();
    if (readable && reader.Load()) text = &reader;
    // Started: what the steps left free goes back, as growing to the need
    // gave it back on the way.
    EndLargeHeapSteps();
  };
  if (!jobWaiting) warm();
  // Ghostscript lets a document write in the temporary folder it started
  // with. The template's goes now, with the names of the files pdfwrite
  // opened there (the template keeps them open): no job can leave anything
  // in it for the next, nor reach those files by name.
  std::error_code ec;
  fs::remove_all(folder, ec);

  SendMessage(kResultFd, EncodeFields({"ready"}), Forever());

  // At most one child is forked ahead, when the converter asks, so that it
  // always knows the pid of every child it must wait for. The template
  // holds the write end of one child's pipe at a time and forks only while
  // it holds none: a child must not keep another's pipe open, or that one
  // would wait for ever.
  Child spare;
  // Shared with every child: what the jobs' copies copied of this process.
  // Learning it costs a copy two readings of its page tables, a millisecond
  // or two: the first copies forked ahead learn, then one in 16.
  CopiedPagesList copied(kPagesCopiedAhead);
  int sparesForked = 0;
  // What the interpreter's start-up alone read of the libraries and ran of
  // their code goes once the first child is forked: the children fault
  // their own pages of a library, never the template's.
  bool startUpPagesGone = false;
  const auto letGoOfStartUpPages = [&startUpPagesGone] {
    if (!startUpPagesGone) LetGoOfStartUpPages();
    startUpPagesGone = true;
  };
  // A job's message passes from the converter to its child without an
  // allocation: after a fork the template shares its heap with the child,
  // and each block malloc handed out again cost a page copy with the job
  // waiting: five of them, 0.15 ms.
  std::string message;
  message.reserve(kMessageRoom);
  for (;;) {
    const bool received = ReceiveMessage(kGoFd, message, Forever());
    const auto glance = received ? GlanceAtFields(message) : std::nullopt;
    if (glance && glance->count == 2 && glance->first == "prepare") {
      const auto fields = DecodeFields(message);
      warm();
      if (spare.pid <= 0) {
        const PagesAhead pages{&copied, sparesForked < 4 || sparesForked % 16 == 0};
        spare = ForkChild(gs, captured, folder, setup, converter, text, pages, true, (*fields)[1]);
        ++sparesForked;
      }
      SendMessage(kResultFd, EncodeFields({"spare", std::to_string(std::max<pid_t>(spare.pid, 0))}), Forever());
      letGoOfStartUpPages();
      CopyWhatTheNextJobWrites(message);
      continue;
    }
    if (!glance || glance->count < 2 || glance->first != "job") ::_exit(0);  // the converter let us go
    Child child = std::move(spare);
    spare = Child();
    // One forked ahead that went while it waited is replaced; the converter
    // waits for it when another child takes its job.
    if (child.pid > 0 && !SendMessage(child.hand.get(), message, Forever())) child = Child();
    if (child.pid <= 0) {
      child = ForkChild(gs, captured, folder, setup, converter, text, PagesAhead{}, false, {},
                        !warmed && readable ? &reader : nullptr);
      // One that cannot take it either ends without an answer.
      if (child.pid > 0) SendMessage(child.hand.get(), message, Forever());
      CopyWhatTheNextJobWrites(message);
    }
    SendMessage(kResultFd,
                EncodeFields(child.pid > 0 ? std::vector<std::string>{"started", std::to_string(child.pid)}
                                           : std::vector<std::string>{"unstarted", "no fork"}),
                Forever());
    child = Child();  // the child runs its job
    warm();
    letGoOfStartUpPages();
  }
}

}  // namespace zorv::gsresident
