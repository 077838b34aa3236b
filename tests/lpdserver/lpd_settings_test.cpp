// The server's settings file read as the other programs read theirs: limits
// as written, defaults for missing or unusable values.
#include "lpdserver/lpd_settings.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace zorv::lpd {
namespace {

TEST(LpdSettings, ConnectionLimitsAndTheirDefaults) {
  test::TempFolder dir;
  const std::string path = dir.file("ScrivaneLPDLPRStorage.ini");
  test::WriteFile(path,
                  "[Listener]\nmaxconnectionsperaddress=3\nConnectionTimeoutSeconds = 90\nIdleTimeoutSeconds=5\n");
  LpdLimits set = ReadLpdServerSettings(path).Listener.Limits;
  EXPECT_EQ(set.MaxConnectionsPerAddress, 3u);
  EXPECT_EQ(set.ConnectionTimeout, std::chrono::seconds(90));
  EXPECT_EQ(set.IdleTimeout, std::chrono::seconds(5));
  EXPECT_EQ(set.MaxConnections, 50u);

  test::WriteFile(path, "[Listener]\nMaxConnectionsPerAddress=0\nConnectionTimeoutSeconds=never\n");
  LpdLimits defaults = ReadLpdServerSettings(path).Listener.Limits;
  EXPECT_EQ(defaults.MaxConnectionsPerAddress, 10u);
  EXPECT_EQ(defaults.ConnectionTimeout, std::chrono::seconds(600));
}

TEST(LpdSettings, TheFileReadsAsTheWindowWritesIt) {
  struct Case {
    std::string Text;
    std::string ScanDir;
    int Port;
    std::size_t MaxConnections;
  };
  const Case cases[] = {
      // Missing keys keep the defaults.
      {"", "", 515, 50},
      // A UTF-8 mark, CR LF, sections and keys in any case, comments.
      {"\xEF\xBB\xBF[tform1]\r\nSCANDIR_TEXT=/srv/scan\r\n; Port=1\r\n# Port=2\r\n[LISTENER]\r\nport=9100\r\n",
       "/srv/scan", 9100, 50},
      // A folder stored quoted (a TAB in its name) is read unescaped; out of
      // range numbers keep the defaults.
      {"[TForm1]\nScanDir_Text=\"/srv/a\\tb\"\n[Listener]\nPort=70000\nMaxConnections=0\n", "/srv/a\tb", 515, 50},
      {"[Listener]\nMaxConnections= 8 \n[Other]\nPort=1\n", "", 515, 8},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.file("settings.ini");
    test::WriteFile(path, c.Text);
    const LpdServerSettings s = ReadLpdServerSettings(path);
    EXPECT_EQ(s.ScanDir, c.ScanDir) << c.Text;
    EXPECT_EQ(s.Listener.Port, c.Port) << c.Text;
    EXPECT_EQ(s.Listener.Limits.MaxConnections, c.MaxConnections) << c.Text;
  }
  const LpdServerSettings none = ReadLpdServerSettings(folder.file("missing.ini"));
  EXPECT_EQ(none.Listener.Port, 515);
  EXPECT_EQ(none.Listener.BindAddress, "0.0.0.0");
}

}  // namespace
}  // namespace zorv::lpd
