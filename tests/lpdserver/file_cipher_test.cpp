// The forwarding cipher: key sizes by password length, round trips, damaged
// payloads, and a payload opened by an independent implementation
// (python3-cryptography).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/file_lock.h"
#include "lpdserver/file_cipher.h"
#include "lpdserver/forward_payload.h"
#include "test_support.h"

namespace zorv::lpd {
namespace {

using test::TempFolder;

// Checks the encryption of forwarded jobs at two levels: the stream cipher with its keys, and the
// whole payload that carries a queue name, title, sender and job data. A payload is laid out as
// salt, two verifier bytes, encrypted data and a ten-byte code, and the password's length decides
// the salt and key sizes. The helpers Encrypt and Decrypt work on files with fixed names in a
// folder given by the test. RunOracle hands a payload to a Python script that derives the keys by
// itself, so an error made alike in encrypting and decrypting would still show.
TEST(FileCipher, KeySizesFollowThePasswordLength) {
  // The lengths stand on both sides of each step: 31 gives mode 1 and 32 mode 2, 47 mode 2 and 48
  // mode 3. The salt is 4 * mode + 4 bytes and each key 8 * mode + 8, so mode 2 has 12 and 24.
  const struct {
    std::size_t length;
    int mode;
    std::size_t salt, key;
  } cases[] = {{1, 1, 8, 16}, {31, 1, 8, 16}, {32, 2, 12, 24}, {40, 2, 12, 24}, {47, 2, 12, 24}, {48, 3, 16, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const int mode = CipherMode(c.length);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(SaltLength(mode), c.salt);
    CipherKeys keys;
    // Zero means success, and only then are the keys looked at. One derivation fills both the
    // cipher key and the key for the code, which are of equal size.
    ASSERT_EQ(InitFileCrypt(mode, std::string(c.length, 'p'), std::vector<unsigned char>(c.salt, 1), keys), 0);
    EXPECT_EQ(keys.Aes.size(), c.key);
    EXPECT_EQ(keys.Mac.size(), c.key);
  }
  CipherKeys keys;
  // Too long a password and an unknown mode have return values of their own, so a caller can tell
  // them apart.
  EXPECT_EQ(InitFileCrypt(1, std::string(129, 'p'), std::vector<unsigned char>(8), keys), -100);
  EXPECT_EQ(InitFileCrypt(4, "p", std::vector<unsigned char>(8), keys), -101);
}

// Encrypts `plain` with `password` into a payload file; its path.
std::string Encrypt(const TempFolder& dir, const std::string& plain, const std::string& password, std::size_t buffer) {
  // The names are fixed, so a second call with the same folder overwrites the first payload.
  test::WriteFile(dir.file("plain"), plain);
  UniqueFd in(::open(dir.file("plain").c_str(), O_RDONLY));
  UniqueFd out(::open(dir.file("payload").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  EXPECT_TRUE(EncryptStream(password, in.get(), out.get(), buffer));
  return dir.file("payload");
}

// Returns whether the payload was accepted. `plain` gets whatever the output file holds, on
// failure too, so it means something only when the result is true.
bool Decrypt(const TempFolder& dir, const std::string& payload, const std::string& password, std::string& plain) {
  UniqueFd in(::open(payload.c_str(), O_RDONLY));
  UniqueFd out(::open(dir.file("restored").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  // The size is passed along because the last ten bytes are the code and not data.
  const bool ok = DecryptStream(password, in.get(), out.get(), std::filesystem::file_size(payload), 4096);
  plain = test::ReadFile(dir.file("restored"));
  return ok;
}

TEST(FileCipher, RoundTripsAndRefusesWrongPasswordsAndDamage) {
  TempFolder dir;
  std::string plain;
  // The 70000 bytes fill the 4096-byte buffer 17 times and leave 368 over, so a partly filled last
  // buffer is covered too. The pattern repeats after 251 bytes and so never falls in step with the
  // blocks of 16.
  for (std::size_t i = 0; i < 70000; ++i) plain += static_cast<char>(i * 7 % 251);
  const std::string payload = Encrypt(dir, plain, "secret", 4096);
  const std::string bytes = test::ReadFile(payload);
  // Salt 8, verifier 2 and code 10 make 20 bytes around the data, 70020 in all: the data is not
  // padded to whole blocks.
  EXPECT_EQ(bytes.size(), 8 + 2 + plain.size() + 10);
  EXPECT_EQ(bytes.find(plain.substr(0, 64)), std::string::npos);
  std::string restored;
  EXPECT_TRUE(Decrypt(dir, payload, "secret", restored));
  EXPECT_EQ(restored, plain);
  EXPECT_FALSE(Decrypt(dir, payload, "wrong", restored));

  // One byte more at the end shifts the ten bytes taken as the code, so the check fails though no
  // byte of the data was changed.
  test::WriteFile(dir.file("longer"), bytes + "x");
  EXPECT_FALSE(Decrypt(dir, dir.file("longer"), "secret", restored));
  std::string flipped = bytes;
  // Byte 500 lies in the encrypted data, which starts at 10. The salt and verifier stay intact, so
  // it is the code that has to reveal the change.
  flipped[500] ^= 1;
  test::WriteFile(dir.file("flipped"), flipped);
  EXPECT_FALSE(Decrypt(dir, dir.file("flipped"), "secret", restored));
  // Fifteen bytes are fewer than the 20 that salt, verifier and code need even around empty data.
  test::WriteFile(dir.file("short"), bytes.substr(0, 15));
  EXPECT_FALSE(Decrypt(dir, dir.file("short"), "secret", restored));
}

TEST(FileCipher, SaltsDifferBetweenPayloads) {
  TempFolder a, b;
  const std::string p1 = test::ReadFile(Encrypt(a, "same", "secret", 4096));
  const std::string p2 = test::ReadFile(Encrypt(b, "same", "secret", 4096));
  // The first 8 bytes are the salt. The counter starts from 1 in each payload, so with a repeated
  // salt the same password would give the same key stream twice.
  EXPECT_NE(p1.substr(0, 8), p2.substr(0, 8));
}

// The oracle: derives the keys, checks verifier and code, decrypts with a
// little-endian counter from 1. Exit 0 and the archive written, 2 on a
// wrong code, 3 on a wrong verifier.
constexpr const char* kOracle = R"PY(
import sys
from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
payload = open(sys.argv[1], 'rb').read()
password = sys.argv[2].encode()
mode = 1 if len(password) <= 31 else (3 if len(password) > 47 else 2)
salt_len, key_len = 4 * mode + 4, 8 * mode + 8
open(sys.argv[4], 'w').write('%d %d' % (salt_len, key_len * 8))
salt = payload[:salt_len]
derived = PBKDF2HMAC(algorithm=hashes.SHA1(), length=2 * key_len + 2, salt=salt, iterations=1000).derive(password)
if derived[2 * key_len:] != payload[salt_len:salt_len + 2]:
    sys.exit(3)
data, code = payload[salt_len + 2:-10], payload[-10:]
mac = hmac.HMAC(derived[key_len:2 * key_len], hashes.SHA1())
mac.update(data)
if mac.finalize()[:10] != code:
    sys.exit(2)
ecb = Cipher(algorithms.AES(derived[:key_len]), modes.ECB()).encryptor()
out = bytearray()
for i in range(0, len(data), 16):
    block = (i // 16 + 1).to_bytes(8, 'little') + bytes(8)
    stream = ecb.update(block)
    out += bytes(a ^ b for a, b in zip(data[i:i + 16], stream))
open(sys.argv[3], 'wb').write(bytes(out))
)PY";

// Returns the script's exit code, or -1 if the shell did not end normally. The arguments stand in
// single quotes for the shell, so neither the password nor a path may contain one. The sizes file
// is written before the checks, the archive only after they succeed.
int RunOracle(const TempFolder& dir, const std::string& payload, const std::string& password) {
  test::WriteFile(dir.file("oracle.py"), kOracle);
  const std::string command = "/usr/bin/python3 " + dir.file("oracle.py") + " '" + payload + "' '" + password + "' '" +
                              dir.file("archive") + "' '" + dir.file("sizes") + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileCipher, IndependentImplementationOpensOurPayload) {
  if (std::system("/usr/bin/python3 -c 'import cryptography' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-cryptography is not installed";
  TempFolder dir, work;
  test::WriteFile(dir.file("job.pdf"), "%PDF-1.4 the job's bytes");
  std::string error;
  auto payload = EncryptForwardPayload(dir.file("job.pdf"), "secret", "QUEUE-ID", "\xFEh\xFEu\xFE\xFE\xFEt\xFE\xFE",
                                       "sender", work.path(), error);
  ASSERT_TRUE(payload) << error;
  ASSERT_EQ(RunOracle(dir, payload->Path(), "secret"), 0);
  // The salt in bytes and the key in bits: six characters give mode 1, so 8 and 16 * 8 = 128.
  EXPECT_EQ(test::ReadFile(dir.file("sizes")), "8 128");
  // The expected start below is built with an explicit length of 5, because a plain literal would
  // end at its first zero byte.
  const std::string archive = test::ReadFile(dir.file("archive"));
  // The backup archive: title "X", then the header and the job data entries.
  EXPECT_EQ(archive.substr(0, 5), std::string("\1\0\0\0X", 5));
  EXPECT_NE(archive.find("lpdlprheader.txt"), std::string::npos);
  EXPECT_NE(archive.find("lpdlprin.txt"), std::string::npos);

  test::WriteFile(dir.file("longer"), test::ReadFile(payload->Path()) + "x");
  // The verifier near the front still matches, so the script gets as far as the code and exits
  // with 2, not 3.
  EXPECT_EQ(RunOracle(dir, dir.file("longer"), "secret"), 2);

  // Forty characters fall in mode 2: a salt of 12 bytes and a key of 24 * 8 = 192 bits.
  const std::string password40(40, 'k');
  auto strong = EncryptForwardPayload(dir.file("job.pdf"), password40, "Q", "t", "s", work.path(), error);
  ASSERT_TRUE(strong);
  ASSERT_EQ(RunOracle(dir, strong->Path(), password40), 0);
  EXPECT_EQ(test::ReadFile(dir.file("sizes")), "12 192");
}

TEST(ForwardPayload, RestoresHeaderAndDataAndLeavesNoWorkFiles) {
  TempFolder dir, work;
  // The length 10 keeps the bytes after the embedded zero; without it the string would be just
  // "job".
  const std::string data("job\0bytes\xFE", 10);
  test::WriteFile(dir.file("job.prn"), data);
  std::string error;
  // The literal is split after \xFE because a hex escape takes in every hex digit that follows,
  // here the 01 and the 1.
  const std::string title = "\xFEhost\xFEuser\xFE" "01 EN\xFEq\xFETitle\xFE" "1\xFE";
  std::string payloadCopy;
  {
    auto payload = EncryptForwardPayload(dir.file("job.prn"), "secret", "QUEUE", title, "sender", work.path(), error);
    ASSERT_TRUE(payload) << error;
    payloadCopy = dir.file("payload");
    // The payload file goes away with its object at the end of this block, so the copy has to be
    // made before that.
    std::filesystem::copy_file(payload->Path(), payloadCopy);
  }
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  {
    auto job = DecryptForwardPayload(payloadCopy, "secret", work.path(), error);
    ASSERT_TRUE(job) << error;
    EXPECT_EQ(job->QueueName, "QUEUE");
    EXPECT_EQ(job->SenderHostName, "sender");
    EXPECT_EQ(job->Title, title);
    EXPECT_EQ(test::ReadFile(job->DataPath()), data);
    EXPECT_EQ(job->DataSize(), data.size());
  }
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  // A refused payload must leave the work folder as empty as an accepted one does once its job
  // object is gone.
  EXPECT_FALSE(DecryptForwardPayload(payloadCopy, "wrong", work.path(), error));
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

}  // namespace
}  // namespace zorv::lpd
