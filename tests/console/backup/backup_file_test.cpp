// The backup archive: blocks and volumes as written, DOS masks, and
// restores that stay inside their target folder whatever the archive names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "common/text/text_helpers.h"
#include "console/backup/archive_format.h"
#include "console/backup/backup_file.h"
#include "console/backup/dos_masks.h"
#include "test_support.h"

namespace zorv::backup {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::int32_t IntAt(const std::string& b, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                                   static_cast<unsigned char>(b[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

// The block lengths of the first entry's data section.
std::vector<std::int32_t> FirstEntryBlocks(const std::string& archive) {
  std::size_t at = 4 + static_cast<std::size_t>(IntAt(archive, 0)) + 8;
  at += 4 + static_cast<std::size_t>(IntAt(archive, at)) + 4;
  EXPECT_EQ(archive.substr(at, 4), std::string("EC2\0", 4));
  at += 4;
  std::vector<std::int32_t> blocks;
  while (true) {
    const std::int32_t l = IntAt(archive, at);
    at += 4;
    if (l == 0) return blocks;
    blocks.push_back(l);
    at += static_cast<std::size_t>(l < 0 ? -l : l);
  }
}

std::string Bytes(std::size_t n, bool random) {
  std::mt19937 gen(7);
  std::string s(n, 'a');
  for (std::size_t i = 0; i < n; ++i) s[i] = random ? static_cast<char>(gen()) : static_cast<char>('a' + i % 7);
  return s;
}

TEST(BackupArchive, BlocksByContentAndLevel) {
  const struct {
    const char* name;
    std::size_t size;
    bool random;
    CompressionLevel level;
    std::vector<bool> stored;  // true: raw (negative length)
  } cases[] = {
      {"text", 40000, false, CompressionLevel::clDefault, {false, false, false}},
      {"random", 40000, true, CompressionLevel::clMax, {true, true, false}},  // the short last block fits compressed
      {"level 0", 40000, false, CompressionLevel::clNone, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string content = Bytes(c.size, c.random);
    test::WriteFile(dir.file("in/data.bin"), content);
    BackupFile b;
    b.Compression = c.level;
    ASSERT_TRUE(b.BackupFiles({dir.file("in/*.*")}, dir.file("a.bck")));
    const auto blocks = FirstEntryBlocks(test::ReadFile(dir.file("a.bck")));
    ASSERT_EQ(blocks.size(), c.stored.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i] < 0, c.stored[i]) << i << ": " << blocks[i];
    ASSERT_TRUE(b.RestoreFiles(dir.file("a.bck"), dir.file("out")));
    EXPECT_TRUE(test::ReadFile(dir.file("out/data.bin")) == content);
  }
}

// Many files of every size class, read and compressed several at once:
// the archive is the same from run to run and restores every byte, also
// over volumes and after an identity list.
TEST(BackupArchive, ManyFilesComeOutInOrderEveryTime) {
  const struct {
    const char* name;
    std::int32_t maxSize;
    bool fileIds;
  } cases[] = {
      {"one volume", 0, false},
      {"volumes and identity list", 150000, true},
  };
  const std::size_t sizes[] = {0, 1, 16384, 16385, 40000, 3000};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 240; ++i) {
      // A few files larger than what waits for the writer per file.
      const std::size_t size = i % 60 == 7 ? 300000 : sizes[i % 6];
      std::string content = Bytes(size, i % 2 == 1);
      if (!content.empty()) content[0] = static_cast<char>(i);
      char name[32];
      std::snprintf(name, sizeof name, "f%03d.ini", i);
      test::WriteFile(dir.file(std::string("in/") + name), content);
      files.emplace_back(name, content);
    }
    BackupFile b;
    b.MaxSize = c.maxSize;
    b.SaveFileID = c.fileIds;
    ASSERT_TRUE(b.BackupFiles({dir.file("in/*.*")}, dir.file("a.bck")));
    EXPECT_EQ(b.FileCount(), 240);
    if (!c.fileIds) {  // the identity list is dated when it is written
      ASSERT_TRUE(b.BackupFiles({dir.file("in/*.*")}, dir.file("b.bck")));
      EXPECT_TRUE(test::ReadFile(dir.file("a.bck")) == test::ReadFile(dir.file("b.bck")));
    }
    ASSERT_TRUE(b.RestoreFiles(dir.file("a.bck"), dir.file("out")));
    EXPECT_EQ(b.FileCount(), 240);
    for (const auto& [name, content] : files) EXPECT_TRUE(test::ReadFile(dir.file("out/" + name)) == content) << name;
    EXPECT_FALSE(fs::exists(dir.file("out/FILE:LIST")));
  }
}

// An archive as zlib writes it (default level, a Windows path): archives
// kept from earlier writers restore as they always did.
TEST(BackupArchive, ZlibWrittenArchiveRestores) {
  const std::string hex =
      "0f0000005363726976616e65204261636b7570409c0000010000002b000000633a5c7363726976616e655c7a6f727664"
      "6174615c7363726976616e657a6f7276666f726d30312e696e6900506f5c4543320036000000789cedc5310100300800"
      "a0aceaa6fd1b18c3071e22ebfd9e902449922449922449922449922449922449922449922449772da362017236000000"
      "789cedc537010030080030ada50cff0e90c1933ca99e173f4b9224499224499224499224499224499224499224499224"
      "ddb52389017b25000000789cedc5370100000800a0aceefe0d2c020f593d7b9192244992244992244992f4c76209a400"
      "00000000000000";
  std::string archive;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    archive += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  TempFolder dir;
  test::WriteFile(dir.file("old.bck"), archive);
  BackupFile b;
  ASSERT_TRUE(b.RestoreFiles(dir.file("old.bck"), dir.file("out")));
  EXPECT_TRUE(test::ReadFile(dir.file("out/scrivanezorvform01.ini")) == Bytes(40000, false));
}

TEST(BackupArchive, HeaderEntriesAndMasks) {
  TempFolder dir;
  test::WriteFile(dir.file("set/Top.INI"), "top");
  test::WriteFile(dir.file("set/sub/deep/x.ini"), "deep");
  test::WriteFile(dir.file("set/sub/y.ini"), "y");
  test::WriteFile(dir.file("set/sub/y.txt"), "not taken");
  BackupFile b;
  b.BackupTitle = "X";
  ASSERT_TRUE(b.BackupFiles({dir.file("set/*.ini /s")}, dir.file("a.bck")));
  const std::string a = test::ReadFile(dir.file("a.bck"));
  EXPECT_EQ(a.substr(0, 5), std::string("\1\0\0\0X", 5));
  EXPECT_EQ(IntAt(a, 9), 3);  // file count
  // Deepest folders first; names are full paths in lower case.
  const std::size_t deep = a.find(ToLower(dir.file("set/sub/deep/x.ini")));
  const std::size_t sub = a.find(ToLower(dir.file("set/sub/y.ini")));
  const std::size_t top = a.find(ToLower(dir.file("set/top.ini")));
  EXPECT_NE(top, std::string::npos);
  EXPECT_LT(deep, sub);
  EXPECT_LT(sub, top);
  EXPECT_EQ(a.find("not taken"), std::string::npos);
  EXPECT_EQ(IntAt(a, a.size() - 4), 0);
}

TEST(BackupArchive, ArchiveInsideItsOwnMaskLeavesItselfOut) {
  TempFolder dir;
  test::WriteFile(dir.file("f/a.txt"), "a");
  BackupFile b;
  ASSERT_TRUE(b.BackupFiles({dir.file("f/*.*")}, dir.file("f/self.bck")));
  EXPECT_EQ(IntAt(test::ReadFile(dir.file("f/self.bck")), 4 + 15 + 4), 1);
}

TEST(BackupArchive, DosMasks) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},  {"*.*", "a.b.c", true},     {"*.ini", "X.INI", true},  {"*.ini", "x.ini.bak", false},
      {"a?.txt", "a.txt", true}, {"a?.txt", "ab.txt", true}, {"a?.txt", "abc.txt", false}, {"?", "ab", false},
      {"1 - *.*", "1 - Acme", true}, {"1 - *.*", "12 - Other", false}, {"*", ".hidden", true}, {"??.x", "a.x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesDosMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

// An archive made by hand: one entry with `name` holding `content`.
std::string HandMadeArchive(const std::string& name, const std::string& content, const std::string& mark = "EC2") {
  auto i32 = [](std::int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[k] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k));
    return s;
  };
  return i32(1) + "X" + i32(static_cast<std::int32_t>(content.size())) + i32(1) + i32(static_cast<std::int32_t>(name.size())) +
         name + i32(0x5A210000) + mark + std::string(1, '\0') + i32(-static_cast<std::int32_t>(content.size())) +
         content + i32(0) + i32(0);
}

TEST(BackupArchive, RestoreStaysInsideTheTarget) {
  const struct {
    const char* name;
    std::string archived;
    bool fullPath;
    const char* expected;  // relative to the target; nullptr: nothing written
  } cases[] = {
      {"windows path", "c:\\zorv\\settings\\lpdlprin.txt", false, "lpdlprin.txt"},
      {"windows full path", "c:\\zorv\\settings\\a.ini", true, "zorv/settings/a.ini"},
      {"climbing name", "../../escaped.txt", false, "escaped.txt"},
      {"climbing full path", "c:\\..\\..\\escaped.txt", true, nullptr},
      {"absolute unix path", "/etc/passwd-copy", true, "etc/passwd-copy"},
      {"dots only", "c:\\..", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    test::WriteFile(dir.file("a.bck"), HandMadeArchive(c.archived, "payload"));
    BackupFile b;
    b.RestoreFullPath = c.fullPath;
    EXPECT_TRUE(b.RestoreFiles(dir.file("a.bck"), dir.file("target")));
    if (c.expected) {
      EXPECT_EQ(test::ReadFile(dir.file("target/") + c.expected), "payload");
    }
    EXPECT_FALSE(fs::exists(dir.file("escaped.txt")));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escaped.txt"));
  }
  TempFolder dir;
  test::WriteFile(dir.file("a.bck"), HandMadeArchive("x.txt", "payload"));
  BackupFile b;
  EXPECT_FALSE(b.RestoreFiles(dir.file("a.bck"), ""));  // no target, no restore
}

TEST(BackupArchive, RestoreThroughAPlantedLinkReplacesTheLink) {
  TempFolder dir;
  test::WriteFile(dir.file("outside.txt"), "keep");
  fs::create_directories(dir.file("target"));
  fs::create_symlink(dir.file("outside.txt"), dir.file("target/x.txt"));
  test::WriteFile(dir.file("a.bck"), HandMadeArchive("x.txt", "payload"));
  BackupFile b;
  EXPECT_TRUE(b.RestoreFiles(dir.file("a.bck"), dir.file("target")));
  EXPECT_EQ(test::ReadFile(dir.file("outside.txt")), "keep");
  EXPECT_EQ(test::ReadFile(dir.file("target/x.txt")), "payload");
}

TEST(BackupArchive, DamagedArchivesFailWithTheirCode) {
  const struct {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"EC3 section", HandMadeArchive("x.txt", "p", "EC3"), InvalidArchiveType},
      {"truncated", HandMadeArchive("x.txt", "payload").substr(0, 30), CannotReadArchive},
      {"huge title", std::string("\xFF\xFF\xFF\x7F", 4), CannotReadArchive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    test::WriteFile(dir.file("a.bck"), c.bytes);
    BackupFile b;
    std::string reported;
    b.OnError = [&](int, const std::string& text) { reported = text; };
    EXPECT_FALSE(b.RestoreFiles(dir.file("a.bck"), dir.file("t")));
    EXPECT_EQ(b.LastError(), c.code);
    EXPECT_EQ(reported, BackupErrorText(c.code));
  }
}

TEST(BackupArchive, RestoreModesByAge) {
  TempFolder dir;
  test::WriteFile(dir.file("src/f.txt"), "archived");
  BackupFile b;
  ASSERT_TRUE(b.BackupFiles({dir.file("src/f.txt")}, dir.file("a.bck")));
  const auto archived = fs::last_write_time(dir.file("src/f.txt"));
  const struct {
    RestoreMode mode;
    int existingAge;  // hours against the archived file; 0: no file
    bool restored;
  } cases[] = {
      {RestoreMode::rmNewer, -5, true},  {RestoreMode::rmNewer, 5, false},         {RestoreMode::rmNewer, 0, true},
      {RestoreMode::rmNoOverwrite, -5, false}, {RestoreMode::rmExisting, 0, false}, {RestoreMode::rmExisting, 5, true},
      {RestoreMode::rmExistingNewer, -5, true}, {RestoreMode::rmExistingNewer, 5, false}, {RestoreMode::rmAll, 5, true},
  };
  for (const auto& c : cases) {
    TempFolder out;
    if (c.existingAge != 0) {
      test::WriteFile(out.file("f.txt"), "existing");
      fs::last_write_time(out.file("f.txt"), archived + std::chrono::hours(c.existingAge));
    }
    b.Restore = c.mode;
    ASSERT_TRUE(b.RestoreFiles(dir.file("a.bck"), out.path()));
    EXPECT_EQ(test::ReadFile(out.file("f.txt")) == "archived", c.restored)
        << static_cast<int>(c.mode) << " " << c.existingAge;
  }
}

TEST(BackupArchive, VolumesContinueTheInterruptedFile) {
  TempFolder dir;
  const std::string content = Bytes(100000, true);
  test::WriteFile(dir.file("src/big.bin"), content);
  BackupFile b;
  b.MaxSize = 40000;
  std::vector<int> disks;
  b.OnNeedDisk = [&](int disk, bool&) { disks.push_back(disk); };
  ASSERT_TRUE(b.BackupFiles({dir.file("src/big.bin")}, dir.file("set.bck")));
  EXPECT_FALSE(disks.empty());
  EXPECT_TRUE(fs::exists(dir.file("set.002")));
  EXPECT_NE(test::ReadFile(dir.file("set.bck")).find("NEXT:DISK002"), std::string::npos);
  ASSERT_TRUE(b.RestoreFiles(dir.file("set.bck"), dir.file("out")));
  const std::string restored = test::ReadFile(dir.file("out/big.bin"));
  EXPECT_EQ(restored.size(), content.size());
  EXPECT_TRUE(restored == content);
}

}  // namespace
}  // namespace zorv::backup
