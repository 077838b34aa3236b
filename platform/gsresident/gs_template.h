// A template interpreter: a process of its own, forked from the converter,
// that starts Ghostscript once with a conversion's switches (reading its
// font maps and opening pdfwrite is most of a small job's CPU) and then
// forks one child per job. Each child gets a copy of that started
// interpreter, private copies of its device's temporary files, the job's
// output file, a temporary folder of its own and the set-up's limits; it runs
// exactly one job and ends. Nothing one document does (operators redefined,
// user or device parameters set, fonts defined, a loop, an exhausted heap)
// reaches the template or the next job, which gets a fresh copy. A template
// is named "zorvconv-ready" and a child "zorvconv-busy".
//
// The children are forked as children of the converter, not of the
// template, so that the converter waits for each job itself: its exit
// status, CPU time and stop at a limit are judged as for any process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "platform/gsresident/conversion_plan.h"
#include "platform/gsresident/resident_protocol.h"
#include "platform/gsresident/resident_setup.h"
#include "platform/gsresident/text_reader.h"

namespace zorv::gsresident {

// What a template was started with; it takes only jobs with the same.
struct WorkerKey {
  std::vector<std::string> Switches;
  std::string WorkingFolder;
  bool operator==(const WorkerKey&) const = default;
};

// The file a job's pdfwrite writes in its job folder.
std::string JobOutputPath(const std::string& jobFolder);

class Template {
 public:
  Template() = default;
  Template(Template&& other) noexcept;
  Template& operator=(Template&& other) noexcept;
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;
  // A template still running is killed; its folder goes.
  ~Template();

  // Forks the template; its interpreter starts in the background.
  // `text`: how its jobs' text is read, where they ask. `jobWaiting`: a job
  // waits for it, and is served as soon as its interpreter has started.
  static Template Start(const WorkerKey& key, const ServerSetup& setup, const TextReader& text,
                        bool jobWaiting = false);

  bool started() const { return pid_ > 0; }
  // False once its process has ended (killed, or its interpreter did not start).
  bool Alive();
  const WorkerKey& key() const { return key_; }
  // Jobs it has forked.
  int jobs() const { return jobs_; }
  // False once it must not take another job: its last child ended without
  // a whole answer (their shared pipe may hold part of one), or it is gone.
  bool usable() const { return usable_ && pid_ > 0; }

  // Runs one job in a child and waits for the result, at most `timeout`
  // (the template's own start counts, as a Ghostscript process's does).
  // `jobFolder` is set to the job's temporary folder, with its output in
  // JobOutputPath(jobFolder): the folder the child forked ahead readied, or
  // a new one; the caller removes it. `client` is the job's connection: a
  // job that goes away stops its conversion. nullopt when the template was
  // gone before it took the job: a new one may take it (`jobFolder` is then
  // empty again). With `textOptions` the child reads the converted
  // document's text as well (ConversionRequest::TextOptions).
  std::optional<ConversionReply> Run(const std::vector<ConversionStep>& steps,
                                     const std::vector<std::string>& textOptions, std::string& jobFolder,
                                     std::chrono::seconds timeout, int client);

  // True once its interpreter has started (or failed to): it answers at
  // once. Never waits; ReadyFd turns readable when there is news.
  bool Ready();
  int ReadyFd() const { return result_.get(); }
  // Ready, alive, and its interpreter did start: it can take jobs.
  bool StartedWell() { return Ready() && early_.empty() && Alive() && usable(); }

  // Has the template fork the next job's child ahead, between jobs, where
  // it has none (gs_template_process.h). Nothing while its interpreter is
  // still starting: the converter asks again once it has.
  void PrepareNext();

  // The job folder the child forked ahead readies; empty for none.
  const std::string& SpareFolder() const { return spareFolder_; }

  // Waits for the end of the child that answered the last job. Run hands
  // back a whole answer at once: the child only has its own end left, some
  // milliseconds of giving back a large interpreter's memory, which its job
  // need not wait for.
  void ReapAnswered();

 private:
  // Stops and waits for a child forked ahead that took no job; its folder goes.
  void EndSpare();
  // A new job folder in the converter's folder; empty when none can be made.
  std::string NewJobFolder() const;
  void Kill();

  pid_t pid_ = -1;
  pid_t answered_ = -1;  // a child that answered and has not been waited for
  pid_t spare_ = -1;     // the child forked ahead for the next job
  std::string spareFolder_;  // the job folder it readies
  std::string jobsFolder_;   // where job folders are made
  UniqueFd go_;      // to the template: the jobs
  UniqueFd result_;  // from the template: "ready"; per job "started", then the child's result
  bool ready_ = false;
  bool usable_ = true;
  std::string early_;  // a result that came with the start-up (an interpreter that did not start)
  WorkerKey key_;
  std::string folder_;  // the template's own temporary folder
  int jobs_ = 0;
  std::uint64_t cpuSeconds_ = 0;
  std::uint64_t addressSpace_ = 0;
};

}  // namespace zorv::gsresident
