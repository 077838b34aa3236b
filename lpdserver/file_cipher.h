// The password-based file cipher of job forwarding, in the layout of WinZip
// AES: salt, two-byte password verifier, AES-CTR data (a little-endian
// counter from 1), and the first ten bytes of HMAC-SHA1 over the encrypted
// data. Keys come from PBKDF2-HMAC-SHA1 with 1000 iterations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::lpd {

// 1 for passwords of up to 31 characters, 2 up to 47, else 3.
int CipherMode(std::size_t passwordLength);
inline std::size_t SaltLength(int mode) { return static_cast<std::size_t>(4 * mode + 4); }
inline std::size_t KeyLength(int mode) { return static_cast<std::size_t>(8 * mode + 8); }
inline constexpr std::size_t kVerifierLength = 2;
inline constexpr std::size_t kMacLength = 10;

struct CipherKeys {
  std::vector<unsigned char> Aes, Mac;
  unsigned char Verifier[kVerifierLength] = {0, 0};
};

// 0, -100 for a password longer than 128 bytes, -101 for a mode not 1-3.
int InitFileCrypt(int mode, const std::string& password, const std::vector<unsigned char>& salt, CipherKeys& keys);

// Encrypts the whole of `source` into `destination` (open descriptors),
// reading `bufferSize` bytes per step.
bool EncryptStream(const std::string& password, int source, int destination, std::size_t bufferSize);
// Decrypts `sourceSize` bytes of payload; false on a wrong password or a
// damaged payload (what was written then must not be used).
bool DecryptStream(const std::string& password, int source, int destination, std::uint64_t sourceSize,
                   std::size_t bufferSize);

}  // namespace zorv::lpd
