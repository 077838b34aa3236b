// The LPD listener against scripted clients and the CUPS lpd backend: the
// bytes it answers, what it hands its queues, and how it ends connections
// that stall, flood or send too much.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "common/text/text_helpers.h"
#include "lpdserver/lpd_listener.h"
#include "lpdserver/lpd_test_client.h"
#include "test_support.h"

namespace zorv::lpd {
namespace {

using test::LpdTestClient;
using test::SendLpdJob;
using test::TempFolder;

// A listener on a free loopback port with queue "q" (a handler that keeps
// every job) and queue "files" (no handler: jobs are saved in its folder).
class LpdListenerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free port, which is read back once the listener runs. The
  // queues are set before Start, so the first client already finds them. A test passes its own
  // limits, but the spool folder is always this fixture's.
  void StartListener(LpdLimits limits = {}) {
    limits.SpoolFolder = spool.path();
    listener = std::make_unique<LpdListener>(LpdListenerSettings{"127.0.0.1", 0, limits}, [this](const std::string& t) {
      // The mutex guards log, jobs and data, which the callbacks fill while the test may be
      // reading them.
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back(t);
    });
    LpdPrintHandler keep = [this](const LpdQueue&, LpdControlData& job) {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(job);
      // Copies the content during the call, so the tests need not rely on the file staying there
      // afterwards.
      data.push_back(test::ReadFile(job.DataPath));
    };
    listener->Queues().Set({{"q", spool.path(), keep}, {"files", files.path(), nullptr}});
    const Outcome started = listener->Start();
    ASSERT_FALSE(started.failed()) << started.Failure;
    port = listener->Port();
  }
  // Finds the text anywhere in a line. It takes the mutex itself, so it must not be called by code
  // that already holds it; the same goes for JobCount.
  bool Logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& l : log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::size_t JobCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return jobs.size();
  }

  TempFolder spool, files;
  std::unique_ptr<LpdListener> listener;
  int port = 0;
  std::mutex mutex;
  std::vector<std::string> log, data;
  std::vector<LpdControlData> jobs;
};

// The announced size of 123 decides where the data ends, so the zero octet that closes the file is
// not stored with it.
TEST_F(LpdListenerTest, JobOfAnnouncedSizeArrivesWithoutItsClosingOctet) {
  StartListener();
  const std::string payload(123, 'x');
  EXPECT_EQ(SendLpdJob(port, "q", "Hvm\nPalice\nJInvoice 42\nldfA001vm\nNInvoice 42\n", payload + "\0tail"), "00000");
  // The checks below read jobs and data without the mutex, so the listener has to be stopped
  // first.
  listener->Stop();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(data[0], payload);
  EXPECT_EQ(jobs[0].QueueName, "q");
  EXPECT_EQ(jobs[0].OriginHostName, "vm");
  EXPECT_EQ(jobs[0].ResponsibleUser, "alice");
  EXPECT_EQ(jobs[0].Title, "Invoice 42");
  EXPECT_EQ(jobs[0].PeerAddress, "127.0.0.1");
  EXPECT_TRUE(Logged("Receive data file, size: 123"));
  EXPECT_TRUE(Logged("123 bytes received in "));
}

TEST_F(LpdListenerTest, DataFileOfSizeZeroIsReadToItsZeroOctetAndNotAcknowledged) {
  StartListener();
  LpdTestClient c(port);
  ASSERT_TRUE(c.Send("\2q\n"));
  EXPECT_EQ(c.Read(1), std::string(1, '\0'));
  ASSERT_TRUE(c.Send("\2" "9 cfA001h\nHh\nPbob\nfdfA\n" + std::string(1, '\0')));
  // One octet answers the subcommand and one the control file that followed it.
  EXPECT_EQ(c.Read(2), std::string(2, '\0'));
  // The literal is split because \30 would be a single octal character. With a size of 0 only the
  // zero octet marks the end of the data.
  ASSERT_TRUE(c.Send("\3" "0 dfA001h\nstreamed bytes" + std::string(1, '\0')));
  EXPECT_EQ(c.Read(1), std::string(1, '\0'));  // the subcommand's acknowledgement only
  EXPECT_TRUE(c.ClosedWithin(5000));
  listener->Stop();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0], "streamed bytes");
}

// The answer itself is a plain zero octet, as for a known queue; the close and the log line tell
// the difference.
TEST_F(LpdListenerTest, ReceiveJobForUnknownQueueGetsOneZeroOctetAndClose) {
  StartListener();
  LpdTestClient c(port);
  ASSERT_TRUE(c.Send("\2nosuch\n"));
  EXPECT_EQ(c.ReadToClose(), std::string(1, '\0'));
  listener->Stop();
  EXPECT_TRUE(Logged("Unknown queue nosuch"));
}

// Both lines go out in one piece. The answer to the second shows that an unknown code does not end
// the connection.
TEST_F(LpdListenerTest, UnknownCommandIsLoggedEscapedAndTheNextLineRead) {
  StartListener();
  LpdTestClient c(port);
  ASSERT_TRUE(c.Send("\x09junk\n\3q\n"));
  EXPECT_EQ(c.ReadToClose(), "ready");
  listener->Stop();
  EXPECT_TRUE(Logged("unknown job command code: \tjunk"));
  EXPECT_TRUE(Logged("Send short queue state for q"));
}

TEST_F(LpdListenerTest, LongStateListsWaitingFilesInNameOrder) {
  StartListener();
  // The files are written in the order b, a so that a sorted list can be told from an unsorted
  // one. The third lacks the lpd prefix and must not be listed.
  test::WriteFile(files.file("lpdb.tmp"), "12345");
  test::WriteFile(files.file("lpda.tmp"), "ab");
  test::WriteFile(files.file("other.tmp"), "x");
  LpdTestClient c(port);
  ASSERT_TRUE(c.Send("\4files\n"));
  EXPECT_EQ(c.ReadToClose(), "ready\r\nlpda.tmp (2 bytes)  waiting to be printed\r\nlpdb.tmp (5 bytes)  waiting to be printed");
}

TEST_F(LpdListenerTest, QueueWithoutHandlerKeepsEveryByteOfTheData) {
  StartListener();
  // The length is given because the text holds zero bytes, at which a plain literal would be cut
  // off; 15 takes in the literal's own closing zero.
  const std::string bytes("%PDF\0binary\0\xFE\xFF", 15);
  EXPECT_EQ(SendLpdJob(port, "files", "Hh\nPbob\nldfA\n", bytes), "00000");
  listener->Stop();
  std::vector<std::string> saved, controls;
  for (const auto& e : std::filesystem::directory_iterator(files.path())) {
    const std::string name = e.path().filename().string();
    // The data is saved as .tmp and the control file as .dat, one of each for the job.
    if (EndsWithIgnoreCase(name, ".tmp")) saved.push_back(e.path().string());
    if (EndsWithIgnoreCase(name, ".dat")) controls.push_back(e.path().string());
  }
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(test::ReadFile(saved[0]), bytes);
  // The LF line ends that were sent are stored as CR LF.
  EXPECT_EQ(test::ReadFile(controls[0]), "Hh\r\nPbob\r\nldfA\r\n");
  EXPECT_EQ(std::filesystem::status(saved[0]).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

// The script is sent in one go, without waiting for answers, so the answers can be compared as one
// string.
struct LimitCase {
  const char* name;
  std::string script;
  std::string answers;  // every byte the client gets before the close
};

TEST_F(LpdListenerTest, OversizedPartsGetANonZeroOctetAndNothingIsDelivered) {
  LpdLimits limits;
  limits.MaxControlFile = 256;
  limits.MaxDataFile = 1000;
  limits.MaxCommandLine = 64;
  StartListener(limits);
  const std::string zero(1, '\0');
  // The zeros before the final 1 count the steps that were accepted. A size of 1001 is refused on
  // its announcement, after the command, the control subcommand and the control file. Streamed
  // data has no size to refuse, so its subcommand gets a fourth zero and the refusal comes once
  // the content passes 1000 bytes.
  const LimitCase cases[] = {
      {"data size announced", "\2q\n\2" "5 cfA\nHh\nP\n" + zero + "\3" "1001 dfA\n", zero + zero + zero + "\1"},
      {"data streamed to its zero octet", "\2q\n\2" "5 cfA\nHh\nP\n" + zero + "\3" "0 dfA\n" + std::string(1200, 'd'),
       zero + zero + zero + zero + "\1"},
      {"control file", "\2q\n\2" "999 cfA\n" + std::string(300, 'H'), zero + zero + "\1"},
      {"command line", "\3" + std::string(100, 'q') + "\n", "\1"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    LpdTestClient client(port);
    ASSERT_TRUE(client.Send(c.script));
    EXPECT_EQ(client.ReadToClose(), c.answers);
  }
  listener->Stop();
  EXPECT_EQ(jobs.size(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(spool.path()));  // no data file left behind
}

// The acknowledgement is read first, so the silence falls inside an open job. The client may take
// 10 seconds to see the close, far more than the 300 ms limit, which leaves room for a slow
// machine.
TEST_F(LpdListenerTest, SilentClientIsClosedAfterTheIdleTime) {
  LpdLimits limits;
  limits.IdleTimeout = std::chrono::milliseconds(300);
  StartListener(limits);
  LpdTestClient c(port);
  ASSERT_TRUE(c.Send("\2q\n"));
  EXPECT_EQ(c.Read(1), std::string(1, '\0'));
  EXPECT_TRUE(c.ClosedWithin(10000));
  listener->Stop();
  EXPECT_TRUE(Logged("Read timed out"));
}

TEST_F(LpdListenerTest, ConnectionsBeyondTheCapAreClosedAtOnce) {
  LpdLimits limits;
  limits.MaxConnections = 2;
  StartListener(limits);
  LpdTestClient a(port), b(port);
  // Both are being served once they were answered.
  ASSERT_TRUE(a.Send("\2q\n") && b.Send("\2q\n"));
  ASSERT_EQ(a.Read(1), std::string(1, '\0'));
  ASSERT_EQ(b.Read(1), std::string(1, '\0'));
  LpdTestClient third(port);
  EXPECT_TRUE(third.ClosedWithin(5000));
  // The client may see the close before the line is logged, so the log is polled.
  EXPECT_TRUE(test::WaitUntil([&] { return Logged("Too many connections"); }, std::chrono::seconds(5)));
  a.CloseWrite();
  b.CloseWrite();
  listener->Stop();
}

// A slow peer: it opens a job on queue "q" and then sends one byte of its
// next command line every 200 ms, so it is never idle; it gives up after 20 s.
class TricklingPeer {
 public:
  // The command is sent and its answer read before the thread starts; from then on only Run uses
  // the client.
  TricklingPeer(int port, const std::string& source) : client_(port, source) {
    admitted_ = client_.Send("\2q\n") && client_.Read(1) == std::string(1, '\0');
    thread_ = std::thread([this] { Run(); });
  }
  // Run looks at stop_ in each round, so the join has to wait for little more than one round of
  // 200 ms.
  ~TricklingPeer() {
    stop_ = true;
    thread_.join();
  }
  // The thread holds a pointer to this object, so it must not be copied.
  TricklingPeer(const TricklingPeer&) = delete;
  TricklingPeer& operator=(const TricklingPeer&) = delete;
  // The server acknowledged its receive-job command.
  bool Admitted() const { return admitted_; }
  bool ClosedByServerWithin(std::chrono::seconds limit) {
    return test::WaitUntil([this] { return closed_.load(); }, limit);
  }

 private:
  // ClosedWithin serves as the pause and as the test for a close. The bytes sent never include a
  // line end, so the command line stays unfinished. If the 20 seconds run out first, closed_ stays
  // false.
  void Run() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (client_.ClosedWithin(200) || !client_.Send("H")) {
        closed_ = true;
        return;
      }
    }
  }

  LpdTestClient client_;
  bool admitted_ = false;
  // Atomic because the two threads share them: Run reads stop_ and sets closed_.
  std::atomic<bool> stop_{false}, closed_{false};
  std::thread thread_;
};

// A byte every 200 ms keeps each peer far below the idle time of 5 seconds, so only the connection
// limit of 1.5 seconds can end it. Three peers fill all three slots, and a job gets through
// afterwards only if they are given back.
TEST_F(LpdListenerTest, TricklingPeersEndAtTheConnectionDeadlineAndFreeTheirSlots) {
  LpdLimits limits;
  limits.MaxConnections = 3;
  limits.IdleTimeout = std::chrono::seconds(5);
  limits.ConnectionTimeout = std::chrono::milliseconds(1500);
  StartListener(limits);
  std::vector<std::unique_ptr<TricklingPeer>> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<TricklingPeer>(port, "127.0.0.1"));
  for (auto& p : peers) EXPECT_TRUE(p->Admitted());
  for (auto& p : peers) EXPECT_TRUE(p->ClosedByServerWithin(std::chrono::seconds(15)));
  EXPECT_TRUE(Logged("Connection time limit reached"));
  EXPECT_FALSE(Logged("Read timed out"));  // never idle: the deadline closed them
  // Their slots are free again.
  EXPECT_TRUE(test::WaitUntil([&] { return SendLpdJob(port, "q", "Hh\nPu\nldfA\n", "job") == "00000"; },
                              std::chrono::seconds(10)));
  listener->Stop();
  // The job may have been tried several times; the attempts turned away must not have delivered
  // anything.
  EXPECT_EQ(JobCount(), 1u);
}

TEST_F(LpdListenerTest, OneAddressCannotTakeEverySlot) {
  LpdLimits limits;
  limits.MaxConnections = 4;
  limits.MaxConnectionsPerAddress = 2;
  limits.IdleTimeout = std::chrono::seconds(5);
  StartListener(limits);
  TricklingPeer first(port, "127.0.0.2"), second(port, "127.0.0.2");
  ASSERT_TRUE(first.Admitted() && second.Admitted());
  TricklingPeer third(port, "127.0.0.2");
  EXPECT_FALSE(third.Admitted());
  EXPECT_TRUE(third.ClosedByServerWithin(std::chrono::seconds(5)));
  EXPECT_TRUE(test::WaitUntil([&] { return Logged("Too many connections from 127.0.0.2"); }, std::chrono::seconds(5)));
  // Other hosts still get in while that one trickles.
  EXPECT_EQ(SendLpdJob(port, "q", "Hh\nPu\nldfA\n", "job", "127.0.0.3"), "00000");
  // Fits even if the finished job still holds its slot: 2 + 1 + 1 makes 4.
  TricklingPeer other(port, "127.0.0.4");
  EXPECT_TRUE(other.Admitted());
  listener->Stop();
  ASSERT_EQ(JobCount(), 1u);
  EXPECT_EQ(jobs[0].PeerAddress, "127.0.0.3");
}

TEST_F(LpdListenerTest, FiftyClientsAtOnceAllDeliverTheirJobs) {
  StartListener();
  std::vector<std::thread> clients;
  std::atomic<int> acknowledged{0};
  // Fifty hosts, each within its own share of the slots.
  for (int i = 0; i < 50; ++i)
    clients.emplace_back([&, i] {
      if (SendLpdJob(port, "q", "Hh" + std::to_string(i) + "\nPu\nldfA\n", "job " + std::to_string(i),
                     "127.0.0." + std::to_string(10 + i)) == "00000")
        ++acknowledged;
    });
  for (auto& t : clients) t.join();
  listener->Stop();
  EXPECT_EQ(acknowledged.load(), 50);
  EXPECT_EQ(JobCount(), 50u);
}

// The CUPS lpd backend as the client, run directly with its URI options.
TEST_F(LpdListenerTest, CupsLpdBackendDeliversInEveryOrderAndFormat) {
  const std::string backend = "/usr/lib/cups/backend/lpd";
  if (!std::filesystem::exists(backend)) GTEST_SKIP() << "the CUPS lpd backend is not installed";
  StartListener();
  TempFolder work;
  const std::string file = work.file("job.pdf");
  // The length of 30 keeps the zero byte and what follows it.
  const std::string bytes("%PDF-1.4\n\0\xFE binary body\n%%EOF\n", 30);
  test::WriteFile(file, bytes);
  // Each option changes what the backend sends; the second puts the data file before the control
  // file.
  const char* options[] = {"", "&order=data,control", "&banner=on", "&format=o"};
  for (const char* option : options) {
    SCOPED_TRACE(option);
    // The jobs of all four runs add up in one listener, so each run is measured against the count
    // before it.
    const std::size_t before = JobCount();
    // The arguments are those CUPS gives a backend: job number, user, title, copies, options and
    // file.
    const std::string command = "DEVICE_URI='lpd://127.0.0.1:" + std::to_string(port) + "/q?reserve=none" + option +
                                "' " + backend + " 42 alice 'Invoice 42' 1 '' " + file + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The backend can end before the handler has stored the job, so the count is polled.
    ASSERT_TRUE(test::WaitUntil([&] { return JobCount() == before + 1; }, std::chrono::seconds(10)));
    // The listener is still running here, so the lists are read under the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(data.back(), bytes);
    EXPECT_EQ(jobs.back().ResponsibleUser, "alice");
    EXPECT_EQ(jobs.back().Title, "Invoice 42");
    if (std::string(option) == "&format=o") {
      EXPECT_EQ(jobs.back().PrintType, lp_ps);
    }
  }
}

}  // namespace
}  // namespace zorv::lpd
