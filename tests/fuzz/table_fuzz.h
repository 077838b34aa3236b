// What the fuzz targets of the table readers share: the input becomes the
// table's file in its text or XML form, read as a job process reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_runtime.h"

namespace zorv::fuzz {

// The first byte chooses the form ("x": XML storage), the rest is the file
// at `fileOf(rt, xml)`. The runtime is ready for the table's loader.
template <typename FileOf>
std::unique_ptr<Runtime> RuntimeWithTableFile(const std::uint8_t* data, std::size_t size, FileOf fileOf) {
  auto rt = FreshRuntime();
  const bool xml = size > 0 && data[0] == 'x';
  rt->Storage = xml ? StorageMode::Xml : StorageMode::Ini;
  rt->DataSetFolder = "zorvdata";
  const std::string path = fileOf(*rt, xml);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << AsText(data + (size > 0), size - (size > 0));
  return rt;
}

// Each line of the input (CR LF or LF ends) for the line readers.
template <typename Each>
void ForEachLine(const std::uint8_t* data, std::size_t size, Each each) {
  for (std::string& line : SplitInput(AsText(data, size), '\n', 10000)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    each(line);
  }
}

}  // namespace zorv::fuzz
