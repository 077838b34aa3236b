// The viewer's edition by start name, and the states of its session lock.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/files/file_lock.h"
#include "test_support.h"
#include "viewer/viewer_edition.h"
#include "viewer/viewer_lock.h"

namespace zorv::test {
namespace {

struct EditionCase {
  const char* StartName;
  const char* ProgramName;
  const char* CaptionPrefix;
  const char* SettingsFile;
  const char* ScanTemplateFile;
  const char* SupportProgram;
};

TEST(ViewerEditionTest, TheStartNameLowerCasedChoosesTheEditionAndItsFiles) {
  const EditionCase cases[] = {
      {"/opt/zorv/ScrivaneZORVView", "scrivanezorvview", "Scrivane ZORV® Client - User : ", "ScrivaneZORVView.ini",
       "ScrivaneZORVForm.ini", "scrivanesupport"},
      {"/usr/local/bin/ScrivaneProView", "scrivaneproview", "Scrivane PRO® Client - User : ", "ScrivaneProView.ini",
       "ScrivaneProForm.ini", "scrivaneprosupport"},
      {"SCRIVANEPROVIEW.EXE", "scrivaneproview", "Scrivane PRO® Client - User : ", "ScrivaneProView.ini",
       "ScrivaneProForm.ini", "scrivaneprosupport"},
      {"./mervoltview", "mervoltview", "Mervolt® Client - User : ", "MervoltView.ini", "MervoltForm.ini",
       "mervoltsupport"},
      // A folder of an edition's name does not make the edition.
      {"/opt/scrivaneproview/viewer", "viewer", "Scrivane ZORV® Client - User : ", "ScrivaneZORVView.ini",
       "ScrivaneZORVForm.ini", "scrivanesupport"},
  };
  for (const EditionCase& c : cases) {
    SCOPED_TRACE(c.StartName);
    const ViewerEdition e = EditionForProgram(c.StartName);
    EXPECT_EQ(e.ProgramName, c.ProgramName);
    EXPECT_EQ(e.CaptionPrefix, c.CaptionPrefix);
    EXPECT_EQ(e.SettingsFile, c.SettingsFile);
    EXPECT_EQ(e.ScanTemplateFile, c.ScanTemplateFile);
    EXPECT_EQ(e.SupportProgram, c.SupportProgram);
    EXPECT_EQ(e.Synchronises, std::string(c.ProgramName) == "mervoltview");
  }
}

TEST(ViewerLockTest, AFreeOrLeftOverLockIsTakenAndNamesItsHolder) {
  TempFolder folder;
  const std::string path = ViewerLockPath(folder.path(), "scrivanezorvview");
  EXPECT_EQ(path, folder.file("scrivanezorvview.lck"));
  for (const char* before : {"", "someone\r\nelsewhere\r\nmore than was written\r\n"}) {
    SCOPED_TRACE(before);
    if (*before) WriteFile(path, before);
    {
      FileLock lock = TakeViewerLock(path, "anna", "desk7");
      ASSERT_TRUE(lock.locked());
      EXPECT_EQ(ReadFile(path), "anna\r\ndesk7\r\n");
      EXPECT_TRUE(ViewerLockHeld(path));
    }
    // Released, never deleted.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(ViewerLockHeld(path));
  }
}

TEST(ViewerLockTest, AHeldLockIsNotTakenAndItsFileStaysAsTheHolderWroteIt) {
  TempFolder folder;
  const std::string path = ViewerLockPath(folder.path(), "scrivanezorvview");
  FileLock first = TakeViewerLock(path, "anna", "desk7");
  ASSERT_TRUE(first.locked());
  FileLock second = TakeViewerLock(path, "bruno", "laptop");
  EXPECT_FALSE(second.locked());
  EXPECT_EQ(ReadFile(path), "anna\r\ndesk7\r\n");
  const ViewerLockHolder holder = ReadViewerLockHolder(path);
  EXPECT_EQ(holder.User, "anna");
  EXPECT_EQ(holder.Computer, "desk7\r\n");
  first.release();
  EXPECT_TRUE(TakeViewerLock(path, "bruno", "laptop").locked());
}

TEST(ViewerLockTest, AFolderThatTakesNoFileGivesNoLockAndNoHolder) {
  TempFolder folder;
  const std::string path = ViewerLockPath(folder.file("missing"), "scrivanezorvview");
  EXPECT_FALSE(TakeViewerLock(path, "anna", "desk7").locked());
  EXPECT_FALSE(ViewerLockHeld(path));
}

}  // namespace
}  // namespace zorv::test
