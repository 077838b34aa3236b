/*
 * Turns a password and an open source descriptor into an encrypted stream, and back again. Both
 * directions pick the mode from the password's length, derive the AES key, the MAC key and the
 * verifier with InitFileCrypt, then push the data through one CipherContext, which carries the
 * counter and the running MAC from one buffer to the next. The MAC has to cover the encrypted
 * bytes, so encryption runs Crypt before Authenticate and decryption the reverse. Salt and
 * verifier come first in the stream, the code last.
 */
#include "lpdserver/file_cipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/files/file_lock.h"

namespace zorv::lpd {

namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// AES in counter mode with the counter's first eight bytes as a
// little-endian number, and HMAC-SHA1 over the encrypted bytes.
class CipherContext {
 public:
  bool Init(const CipherKeys& keys) {
    // The key size picks the AES variant. Plain ECB is enough because the cipher only ever
    // encrypts the counter block; the data is XORed with the result in Crypt.
    const EVP_CIPHER* aes = keys.Aes.size() == 16 ? EVP_aes_128_ecb()
                            : keys.Aes.size() == 24 ? EVP_aes_192_ecb()
                                                    : EVP_aes_256_ecb();
    aes_.reset(EVP_CIPHER_CTX_new());
    if (!aes_ || EVP_EncryptInit_ex(aes_.get(), aes, nullptr, keys.Aes.data(), nullptr) != 1) return false;
    EVP_CIPHER_CTX_set_padding(aes_.get(), 0);
    std::unique_ptr<EVP_MAC, MacFree> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!hmac) return false;
    // The MAC context holds its own reference to the algorithm, so hmac may be freed when Init
    // returns.
    mac_.reset(EVP_MAC_CTX_new(hmac.get()));
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    return mac_ && EVP_MAC_init(mac_.get(), keys.Mac.data(), keys.Mac.size(), params) == 1;
  }

  // XORs the data in place with the key stream, so the same call encrypts and decrypts. counter_,
  // stream_ and used_ persist between calls: a buffer may end in the middle of a block and the
  // next one goes on from there. Buffers must therefore come in stream order.
  bool Crypt(unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (used_ == 16) {
        // Adds one with carry from the lowest byte: FF 00 becomes 00 01, which is 256 in
        // little-endian order. The step comes before the encryption, so the zeroed counter gives 1
        // for the first block.
        for (int b = 0; b < 8 && ++counter_[b] == 0; ++b) {
        }
        int n = 0;
        if (EVP_EncryptUpdate(aes_.get(), stream_, &n, counter_, 16) != 1 || n != 16) return false;
        used_ = 0;
      }
      data[i] ^= stream_[used_++];
    }
    return true;
  }
  bool Authenticate(const unsigned char* data, std::size_t size) { return EVP_MAC_update(mac_.get(), data, size) == 1; }
  // Finishes the MAC and keeps the first 10 of its 20 bytes. Call it once, after the last
  // Authenticate.
  bool Code(unsigned char (&code)[kMacLength]) {
    unsigned char full[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (EVP_MAC_final(mac_.get(), full, &length, sizeof full) != 1 || length < kMacLength) return false;
    std::copy(full, full + kMacLength, code);
    return true;
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> aes_;
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> mac_;
  unsigned char counter_[16] = {};
  unsigned char stream_[16] = {};
  // 16 means the stream block is used up, which makes the first byte handled produce a block.
  std::size_t used_ = 16;
};

// Reads until count bytes are there or the source ends, since read may return less than asked. The
// end of the source is no failure: the result is true and got is short, so callers compare got
// themselves.
bool ReadFull(int fd, unsigned char* data, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, data + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool Write(int fd, const unsigned char* data, std::size_t count) {
  return WriteAll(fd, std::string_view(reinterpret_cast<const char*>(data), count));
}

}  // namespace

int CipherMode(std::size_t passwordLength) { return passwordLength <= 31 ? 1 : passwordLength > 47 ? 3 : 2; }

int InitFileCrypt(int mode, const std::string& password, const std::vector<unsigned char>& salt, CipherKeys& keys) {
  if (password.size() > 128) return -100;
  if (mode < 1 || mode > 3) return -101;
  const std::size_t k = KeyLength(mode);
  // One derivation yields AES key, MAC key and verifier in that order. Mode 1 has k = 16: bytes
  // 0-15, 16-31 and 32-33, 34 in all; mode 3 needs 66.
  std::vector<unsigned char> derived(2 * k + kVerifierLength);
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), 1000, static_cast<int>(derived.size()),
                             derived.data()) != 1)
    return -101;
  keys.Aes.assign(derived.begin(), derived.begin() + static_cast<long>(k));
  keys.Mac.assign(derived.begin() + static_cast<long>(k), derived.begin() + static_cast<long>(2 * k));
  keys.Verifier[0] = derived[2 * k];
  keys.Verifier[1] = derived[2 * k + 1];
  // Wipes the joint buffer, as the keys now live in the CipherKeys.
  OPENSSL_cleanse(derived.data(), derived.size());
  return 0;
}

bool EncryptStream(const std::string& password, int source, int destination, std::size_t bufferSize) {
  const int mode = CipherMode(password.size());
  std::vector<unsigned char> salt(SaltLength(mode));
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return false;
  CipherKeys keys;
  CipherContext cipher;
  if (InitFileCrypt(mode, password, salt, keys) != 0 || !cipher.Init(keys)) return false;
  if (!Write(destination, salt.data(), salt.size()) || !Write(destination, keys.Verifier, kVerifierLength)) return false;
  std::vector<unsigned char> buffer(bufferSize);
  while (true) {
    std::size_t got = 0;
    if (!ReadFull(source, buffer.data(), buffer.size(), got)) return false;
    if (!cipher.Crypt(buffer.data(), got) || !cipher.Authenticate(buffer.data(), got) ||
        !Write(destination, buffer.data(), got))
      return false;
    // A short read marks the end. A source of exactly one buffer takes a second round with got =
    // 0, which adds nothing to the data.
    if (got < buffer.size()) break;
  }
  unsigned char code[kMacLength];
  return cipher.Code(code) && Write(destination, code, kMacLength);
}

bool DecryptStream(const std::string& password, int source, int destination, std::uint64_t sourceSize,
                   std::size_t bufferSize) {
  const int mode = CipherMode(password.size());
  const std::size_t saltLength = SaltLength(mode);
  // Keeps the subtraction below from wrapping around. In mode 1 the least size is 8 + 2 + 10 = 20
  // bytes, which is a payload with no data.
  if (sourceSize < saltLength + kVerifierLength + kMacLength) return false;
  std::vector<unsigned char> salt(saltLength);
  unsigned char verifier[kVerifierLength];
  std::size_t got = 0;
  if (!ReadFull(source, salt.data(), saltLength, got) || got != saltLength) return false;
  if (!ReadFull(source, verifier, kVerifierLength, got) || got != kVerifierLength) return false;
  CipherKeys keys;
  CipherContext cipher;
  if (InitFileCrypt(mode, password, salt, keys) != 0 || !cipher.Init(keys)) return false;
  // Turns down most wrong passwords before anything is written. Two bytes can match by chance, so
  // the code at the end still decides.
  if (CRYPTO_memcmp(verifier, keys.Verifier, kVerifierLength) != 0) return false;
  std::uint64_t remaining = sourceSize - saltLength - kVerifierLength - kMacLength;
  std::vector<unsigned char> buffer(bufferSize);
  while (remaining > 0) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
    // The size was given, so a source that ends early is a failure here, unlike in EncryptStream.
    if (!ReadFull(source, buffer.data(), step, got) || got != step) return false;
    if (!cipher.Authenticate(buffer.data(), step) || !cipher.Crypt(buffer.data(), step) ||
        !Write(destination, buffer.data(), step))
      return false;
    remaining -= step;
  }
  unsigned char stored[kMacLength], computed[kMacLength];
  if (!ReadFull(source, stored, kMacLength, got) || got != kMacLength || !cipher.Code(computed)) return false;
  return CRYPTO_memcmp(stored, computed, kMacLength) == 0;
}

}  // namespace zorv::lpd
