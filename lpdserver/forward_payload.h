// The payload of a forwarded job: header (title, sender host, queue name)
// and job data packed with the backup archive, then encrypted with the
// account's password. Each call works in a folder of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zorv::lpd {

// A new private folder under `root`, removed with its content.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& root);
  WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  WorkFolder& operator=(WorkFolder&& other) noexcept {
    std::swap(path_, other.path_);  // the other removes what this held
    return *this;
  }
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder();
  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// "title" 0xFD 0xFC 0xFE "sender host" 0xFD 0xFC 0xFE "queue name"
inline constexpr std::string_view kForwardHeaderSeparator = "\xFD\xFC\xFE";
inline constexpr const char* kForwardHeaderFile = "LPDLPRHeader.txt";
inline constexpr const char* kForwardDataFile = "LPDLPRIn.txt";

struct ForwardPayload {
  WorkFolder Folder;
  std::string Path() const { return Folder.File("LPDLPROut.txt"); }
};

struct ForwardedJob {
  WorkFolder Folder;
  std::string QueueName, Title, SenderHostName;
  std::string DataPath() const;
  std::uint64_t DataSize() const;
};

std::optional<ForwardPayload> EncryptForwardPayload(const std::string& dataPath, const std::string& password,
                                                    const std::string& queueName, const std::string& title,
                                                    const std::string& senderHost, const std::string& tempRoot,
                                                    std::string& error);

std::optional<ForwardedJob> DecryptForwardPayload(const std::string& payloadPath, const std::string& password,
                                                  const std::string& tempRoot, std::string& error);

}  // namespace zorv::lpd
