// A job process's runtime for the fuzz targets of the core and the job
// engine: its program folder and data root are a folder of the fuzz process,
// emptied of whatever the previous input left there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/runtime.h"
#include "fuzz_support.h"

namespace zorv::fuzz {

// A runtime on the folder as the previous call left it.
inline std::unique_ptr<Runtime> RuntimeOnWorkFolder() {
  const std::string root = WorkFolder() + "/home/";
  auto rt = std::make_unique<Runtime>();
  rt->folders.ProgramFolder = root;
  rt->folders.DataRoot = root;
  rt->Mode = RunMode::Job;
  rt->log.EchoLostRecordsToStderr = false;
  rt->job.identity.UserName = "anna";
  rt->job.identity.JobOwnerLower = "anna";
  rt->job.CurrentForm = "01";
  rt->job.CurrentLanguage = "EN";
  return rt;
}

// A runtime on an emptied folder.
inline std::unique_ptr<Runtime> FreshRuntime() {
  namespace fs = std::filesystem;
  const std::string root = WorkFolder() + "/home/";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root + "zorvdata");
  fs::create_directories(root + "zorvdata1");
  return RuntimeOnWorkFolder();
}

}  // namespace zorv::fuzz
