#include "common/process/start_up_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/test_support.h"

namespace zorv {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kPages = 16;

// The resident KiB of the mapping that holds `address`.
long ResidentKiB(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long start = 0, end = 0;
    char dash = 0;
    if (std::sscanf(line.c_str(), "%lx%c%lx", &start, &dash, &end) == 3 && dash == '-')
      inside = start <= at && at < end;
    else if (inside && line.rfind("Rss:", 0) == 0)
      return std::atol(line.c_str() + 4);
  }
  return -1;
}

// A file of `kPages` pages, page i filled with the letter 'a' + i, mapped
// private and read-only with every page read once, as a library's tables
// are after the dynamic loader went through them.
struct MappedFile {
  std::string path;
  char* data = nullptr;

  explicit MappedFile(const std::string& folder) : path(folder + "/library") {
    {
      std::ofstream out(path, std::ios::binary);
      for (std::size_t i = 0; i < kPages; ++i) out << std::string(kPage, static_cast<char>('a' + i));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    data = static_cast<char*>(::mmap(nullptr, kPage * kPages, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    ::close(fd);
    ::mprotect(data, kPage * kPages, PROT_READ);
    volatile char sum = 0;
    for (std::size_t i = 0; i < kPages; ++i) sum = static_cast<char>(sum + data[i * kPage]);
  }
  ~MappedFile() { ::munmap(data, kPage * kPages); }

  bool Reads(std::size_t page, char letter) const {
    for (std::size_t i = 0; i < kPage; ++i)
      if (data[page * kPage + i] != letter) return false;
    return true;
  }
};

class StartUpPagesTest : public ::testing::Test {
 protected:
  // Each case in a fresh process of one thread, as the converter is.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  test::TempFolder dir_;
  const std::string& folder_ = dir_.path();
};

TEST_F(StartUpPagesTest, ReadOnlyFilePagesAreLetGoAndReadBackAsTheFileHasThem) {
  EXPECT_EXIT(
      {
        MappedFile file(folder_);
        if (ResidentKiB(file.data) != static_cast<long>(kPages * kPage / 1024)) std::exit(2);
        if (LetGoOfStartUpPages() < kPages * kPage) std::exit(3);
        if (ResidentKiB(file.data) != 0) std::exit(4);
        for (std::size_t i = 0; i < kPages; ++i)
          if (!file.Reads(i, static_cast<char>('a' + i))) std::exit(5);
        // The libraries' code and relocated tables still work: virtual calls
        // through libstdc++'s vtables, its locale, a formatted number.
        std::ostringstream text;
        text << 1234.5 << ' ' << std::string("words");
        std::exit(text.str() == "1234.5 words" ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

// A page a write copied (a relocation, a breakpoint) exists nowhere else:
// its mapping is left whole, the copy and the pages beside it.
TEST_F(StartUpPagesTest, AMappingWithACopiedPageKeepsIt) {
  EXPECT_EXIT(
      {
        MappedFile file(folder_);
        ::mprotect(file.data, kPage * kPages, PROT_READ | PROT_WRITE);
        std::memset(file.data + kPage, 'R', kPage);
        ::mprotect(file.data, kPage * kPages, PROT_READ);
        LetGoOfStartUpPages();
        if (!file.Reads(1, 'R')) std::exit(2);
        if (!file.Reads(0, 'a') || !file.Reads(2, 'c')) std::exit(3);
        std::exit(ResidentKiB(file.data) == static_cast<long>(kPages * kPage / 1024) ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StartUpPagesTest, NothingIsLetGoWhileAnotherThreadRuns) {
  EXPECT_EXIT(
      {
        MappedFile file(folder_);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread other([&] {
          std::unique_lock lock(m);
          cv.wait(lock, [&] { return done; });
        });
        const std::size_t released = LetGoOfStartUpPages();
        {
          std::lock_guard lock(m);
          done = true;
        }
        cv.notify_one();
        other.join();
        std::exit(released == 0 && ResidentKiB(file.data) == static_cast<long>(kPages * kPage / 1024) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorv
