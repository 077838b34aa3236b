// The listener's settings file: limits as written, defaults for missing or
// unusable values.
#include <gtest/gtest.h>

#include "lpdserver/lpd_settings.h"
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

}  // namespace
}  // namespace zorv::lpd
