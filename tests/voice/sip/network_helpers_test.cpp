// The network helpers and the receiving thread of the SIP socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_id.h"
#include "voice/sip/udp_socket.h"

namespace zorv::voice {
namespace {

TEST(NetworkHelpers, ErrorTextsOfWinsockCodesAndErrnoValues) {
  const struct {
    int code;
    const char* text;
  } codes[] = {{10004, "Interrupted system call"},
               {10024, "Too many open files"},
               {10035, "Operation would block"},
               {10048, "Address already in use"},
               {10061, "Connection refused"},
               {10071, "Too many levels of remote in path"},
               {10093, "WinSock not initialized"},
               {11001, "Host not found"},
               {11004, "No Data"},
               {10072, "Not a WinSock error."},
               {0, "Not a WinSock error."}};
  for (const auto& c : codes) EXPECT_EQ(WinsockErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(SocketErrorText(EADDRINUSE), "Address already in use");
  EXPECT_EQ(SocketErrorText(ECONNREFUSED), "Connection refused");
  EXPECT_EQ(SocketErrorText(EHOSTUNREACH), "No route to host");
  EXPECT_EQ(SocketErrorText(ENOENT), "Not a WinSock error.");
}

TEST(NetworkHelpers, LookupsGiveDottedAddressesOrTheirFallback) {
  EXPECT_EQ(LookupHostAddress("127.0.0.2"), "127.0.0.2");
  EXPECT_EQ(LookupHostAddress("no-such-host.invalid"), "no-such-host.invalid");
  EXPECT_EQ(LookupHostAddressOrEmpty("no-such-host.invalid"), "");
  EXPECT_EQ(LookupHostAddresses("10.1.2.3"), std::vector<std::string>{"10.1.2.3"});
  EXPECT_TRUE(IsDottedAddress(LocalHostAddress()));
}

TEST(NetworkHelpers, HostAndPort) {
  const struct {
    const char* text;
    const char* host;
    int port;
  } cases[] = {{"pbx.example.org:5070", "pbx.example.org", 5070},
               {"10.0.0.2", "10.0.0.2", 5060},
               {"10.0.0.2:0", "10.0.0.2:0", 5060},
               {"10.0.0.2:x", "10.0.0.2:x", 5060},
               {"10.0.0.2:70000", "10.0.0.2:70000", 5060}};
  for (const auto& c : cases) {
    int port = 5060;
    EXPECT_EQ(SplitHostPort(c.text, port), c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

TEST(NetworkHelpers, SendRefusesWhatIsNoAddress) {
  UniqueFd socket = CreateUdpSocket(0);
  EXPECT_FALSE(SendUdp(socket.get(), "x", 5060, ""));
  EXPECT_FALSE(SendUdp(socket.get(), "x", 5060, "0.0.0.0"));
  EXPECT_FALSE(SendUdp(-1, "x", 5060, "127.0.0.1"));
  try {
    SendUdp(socket.get(), "x", 5060, "pbx.example.org");
    FAIL() << "a name was sent to";
  } catch (const SocketError& e) {
    EXPECT_STREQ(e.what(), "IP address is incorrect");
  }
}

TEST(NetworkHelpers, BindingATakenPortFails) {
  UdpSocket first(0);
  UniqueFd plain(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(first.LocalPort()));
  // The first socket allows reuse; one without it cannot share the port.
  EXPECT_NE(::bind(plain.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

TEST(UdpSocket, HandsEachDatagramWithItsSenderToTheReceiver) {
  UdpSocket receiver(0);
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::string> got;
  receiver.SetReceiver([&](const std::string& address, int port, std::string_view bytes) {
    std::lock_guard guard(lock);
    got.push_back(address + ":" + std::to_string(port) + " " + std::string(bytes));
    arrived.notify_all();
  });
  UdpSocket sender(0);
  ASSERT_TRUE(sender.Send("OPTIONS", "127.0.0.1", receiver.LocalPort()));
  std::unique_lock wait(lock);
  ASSERT_TRUE(arrived.wait_for(wait, std::chrono::seconds(10), [&] { return got.size() == 1; }));
  wait.unlock();
  ASSERT_TRUE(sender.Send(std::string(4200, 'x'), "127.0.0.1", receiver.LocalPort()));
  wait.lock();
  ASSERT_TRUE(arrived.wait_for(wait, std::chrono::seconds(10), [&] { return got.size() == 2; }));
  const std::string from = "127.0.0.1:" + std::to_string(sender.LocalPort()) + " ";
  EXPECT_EQ(got[0], from + "OPTIONS");
  // At most 4096 bytes of a datagram are read.
  EXPECT_EQ(got[1], from + std::string(4096, 'x'));
}

TEST(SipId, ThirtyTwoUpperCaseHexDigitsEachTimeNew) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewSipId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(NewSipTag().size(), 9u);
  EXPECT_TRUE(NewSipBranch().starts_with("z9hG4bK"));
  EXPECT_EQ(NewSipBranch().size(), 17u);
}

}  // namespace
}  // namespace zorv::voice
