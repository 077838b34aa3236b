// An account's security settings against jobs from various hosts, users
// and addresses.
#include <gtest/gtest.h>

#include "lpdserver/lpd_checks.h"

namespace zorv::lpd {
namespace {

// Tests the access rules of an account, from the shape of an address mask up to the verdict on a
// whole job. A setting that IsIpMask accepts is compared with the peer's address part by part, as
// IpMaskAdmits does; another one counts as a host name and goes through a resolver first.
// CheckLpdJobAccess joins these with the host, user and job name checks and reports each failure
// through a callback.
TEST(LpdChecks, IpMaskShapes) {
  // Four numeric parts make a mask, blanks around them are ignored and a fifth part does no harm.
  // The first part may not be 0, none may exceed 255, and # is accepted in the third and fourth
  // place but not in the first or second.
  const struct {
    const char* text;
    bool mask;
  } cases[] = {
      {"127.0.0.1", true},   {"10.0.#.#", true},     {"192.168.1.#", true}, {" 10 . 1 . 2 . 3 ", true},
      {"10.0.0.1.junk", true}, {"0.1.2.3", false},   {"10.0.0", false},     {"10.256.0.1", false},
      {"10.0.0.300", false}, {"#.0.0.1", false},     {"10.#.0.1", false},   {"printhost", false},
      {"", false},           {"10.0.0.-1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIpMask(c.text), c.mask) << c.text;
}

TEST(LpdChecks, MaskComparedOctetByOctet) {
  const struct {
    const char* mask;
    const char* peer;
    bool admitted;
  } cases[] = {
      {"10.0.0.1", "10.0.0.1", true},   {"10.0.0.1", "10.0.0.12", false}, {"10.0.0.#", "10.0.0.12", true},
      {"10.0.0.#", "10.0.1.12", false}, {"10.0.#.#", "10.0.200.7", true},
      {"127.0.0.3", "127.0.0.1", false}, {"127.0.0.#", "127.0.0.1", true}, {"1.2.3.4", "1.2.3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IpMaskAdmits(c.mask, c.peer), c.admitted) << c.mask << " " << c.peer;
}

struct AccessCase {
  const char* name;
  LpdAccount account;
  std::string host, user, job, peer;
  bool admitted;
  std::vector<std::string> failures;
};

// An empty setting means that its check is not made, so a case fills in just the ones it is about.
LpdAccount With(std::string computer, std::string user, std::string job, std::string ip) {
  LpdAccount a;
  a.COMPUTERNAME = std::move(computer);
  a.USERNAME = std::move(user);
  a.JOBNAME = std::move(job);
  a.IP = std::move(ip);
  return a;
}

TEST(LpdChecks, EveryTestRunsAndEachFailureIsLogged) {
  // One matching part of a job name list is enough, anywhere and in any case: CREDIT admits May
  // credit note. In the last case all four messages are expected, so a failed check must not stop
  // the later ones.
  const AccessCase cases[] = {
      {"no settings", With("", "", "", ""), "h", "u", "j", "10.1.1.1", true, {}},
      {"names ignore case", With(" ERP01 ", "Alice", "", ""), "erp01", "ALICE", "", "10.1.1.1", true, {}},
      {"job name parts", With("", "", "invoice;CREDIT", ""), "h", "u", "May credit note", "1.1.1.1", true, {}},
      {"job name missing", With("", "", "invoice;credit", ""), "h", "u", "report", "1.1.1.1", false,
       {"Failed Jobname input 'report' check on 'invoice;credit'"}},
      {"ip of another host", With("", "", "", "127.0.0.3"), "h", "u", "j", "127.0.0.1", false,
       {"Failed IP/DNS input '127.0.0.1' check on '127.0.0.3'"}},
      {"ip mask with #", With("", "", "", "127.0.0.#"), "h", "u", "j", "127.0.0.1", true, {}},
      {"three parts and #", With("", "", "", "10.1.2.#"), "h", "u", "j", "10.1.22.5", false,
       {"Failed IP/DNS input '10.1.22.5' check on '10.1.2.#'"}},
      {"host name resolved", With("", "", "", "printhost"), "h", "u", "j", "192.0.2.7", true, {}},
      {"all four fail", With("a", "b", "c", "10.0.0.1"), "x", "y", "z", "10.0.0.12", false,
       {"Failed Hostname input 'x' check on 'a'", "Failed Username input 'y' check on 'b'",
        "Failed Jobname input 'z' check on 'c'", "Failed IP/DNS input '10.0.0.12' check on '10.0.0.1'"}},
  };
  // Keeps the cases off the network. Names other than printhost come back unchanged, as
  // ResolveHostAddress returns a name it cannot resolve.
  auto resolver = [](const std::string& name) { return name == "printhost" ? std::string("192.0.2.7") : name; };
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> failures;
    EXPECT_EQ(CheckLpdJobAccess(c.account, c.host, c.user, c.job, c.peer,
                                [&](const std::string& t) { failures.push_back(t); }, resolver),
              c.admitted);
    EXPECT_EQ(failures, c.failures);
  }
}

TEST(LpdChecks, SystemResolverGivesAnAddressOrTheName) {
  EXPECT_EQ(ResolveHostAddress("127.0.0.9"), "127.0.0.9");
  // Only the beginning is compared, as localhost may stand for another 127 address.
  EXPECT_EQ(ResolveHostAddress("localhost").rfind("127.", 0), 0u);
  EXPECT_EQ(ResolveHostAddress("no-such-host.invalid"), "no-such-host.invalid");
}

}  // namespace
}  // namespace zorv::lpd
