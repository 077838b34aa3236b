// How a failure travels, in every layer of the system:
//
// - A step whose caller must act on its failure returns what happened: an
//   Outcome, or a richer result of its own that says why in words
//   (ToolResult, an std::optional whose absence the caller reports). It never
//   leaves a flag or an error text in a shared object for someone to look up
//   later.
// - Code throws only for what its caller cannot be expected to handle: a
//   library's error, a file that cannot be written, a value that breaks the
//   rules of its format. Nothing on the way up catches such an exception to
//   carry on, unless it returns a result that takes it in (the in-process
//   tools turn what they caught into their outcome).
// - One boundary catches what is left: the stage guard around each stage of
//   a job and each delivery pass (core/stage_guard.h). It turns the throw into
//   the stage's Outcome, writes row 84 with the stage and the reason, and the
//   job goes on to its end; a job that wrote a row 84 exits non-zero. Outside
//   a job, start-up and the programs' main() are that boundary.
#pragma once

#include <string>
#include <utility>

namespace zorv {

// What became of a step: empty when it went well, else why not, in words for
// a log line or a row ("no page in the job's data").
struct Outcome {
  std::string Failure;

  bool failed() const { return !Failure.empty(); }
  static Outcome Failed(std::string why) { return Outcome{why.empty() ? "failed" : std::move(why)}; }
};

}  // namespace zorv
