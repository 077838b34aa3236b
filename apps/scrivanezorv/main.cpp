// The main program: one job per process when started with a job, the
// management console otherwise.
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/startup.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");  // numbers are read and written locale-independently
  std::vector<std::string> parameters(argv + 1, argv + argc);
  auto rt = std::make_unique<zorv::Runtime>();
  return zorv::FormCreate(*rt, parameters);
}
