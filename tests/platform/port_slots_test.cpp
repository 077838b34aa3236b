/*
 * Claims ports through ClaimPort with real locks in a temporary folder, and checks which port
 * comes back and how a wait ends. The fixture passes in a pause that returns at once, so a test
 * can count the waits and, through stopAfterPause, break one off. A port stays taken as long as
 * its PortClaim holds the lock, so the tests keep claims in scope to block later ones.
 */
#include "platform/portmonitor/port_slots.h"

#include <gtest/gtest.h>

#include "common/handover/port_handover.h"
#include "platform/portmonitor/port_program.h"
#include "test_support.h"

namespace zorv {
namespace {

using std::chrono::milliseconds;

struct PortSlots : ::testing::Test {
  test::TempFolder locks;
  int pauses = 0;
  bool stopAfterPause = false;
  std::function<bool(milliseconds)> pause = [this](milliseconds) {
    ++pauses;
    return stopAfterPause;
  };

  PortWait Claim(const std::string& printer, std::optional<int> preferred, PortClaim& claim,
                 milliseconds limit = milliseconds(300)) {
    return ClaimPort(locks.path(), printer, preferred, limit, pause, claim);
  }
};

TEST_F(PortSlots, PrinterNamesThatShareAFolderShareTheLock) {
  PortClaim first, second;
  ASSERT_EQ(Claim("ZORV", 1, first), PortWait::Claimed);
  EXPECT_EQ(first.Name, "ZORVThread01");
  // The names differ only by a blank, yet the held lock blocks this claim; each keeps its own
  // spelling in Name.
  EXPECT_EQ(Claim("ZO RV", 1, second), PortWait::TimedOut);
  EXPECT_GT(pauses, 0);
  EXPECT_FALSE(second.Lock.locked());
  first.Lock.release();
  ASSERT_EQ(Claim("ZO RV", 1, second), PortWait::Claimed);
  EXPECT_EQ(second.Name, "ZO RVThread01");
}

TEST_F(PortSlots, TheFirstFreePortOrAWaitThatEnds) {
  std::vector<PortClaim> held(kPortCount);
  for (int i = 0; i < kPortCount; ++i) {
    // Index 6 is port 7, the one left free.
    if (i == 6) continue;
    ASSERT_EQ(Claim("ZORV", i + 1, held[i]), PortWait::Claimed);
  }
  PortClaim any;
  ASSERT_EQ(Claim("ZORV", std::nullopt, any), PortWait::Claimed);
  EXPECT_EQ(any.Slot, 7);
  PortClaim none;
  EXPECT_EQ(Claim("ZORV", std::nullopt, none), PortWait::TimedOut);
  stopAfterPause = true;
  pauses = 0;
  // With a limit of a minute, a single pause shows that the pause's answer ended the wait.
  EXPECT_EQ(Claim("ZORV", std::nullopt, none, milliseconds(60000)), PortWait::Stopped);
  EXPECT_EQ(pauses, 1);
}

TEST_F(PortSlots, APrinterNameThatGivesNoFolder) {
  PortClaim claim;
  EXPECT_EQ(Claim(std::string(300, 'Z'), 1, claim), PortWait::NoFolder);
  EXPECT_EQ(Claim(std::string(300, 'Z'), std::nullopt, claim), PortWait::NoFolder);
}

}  // namespace
}  // namespace zorv
