/*
 * Drives one scan run through the functions of a SANE library: start SANE, pick a device, open it,
 * set its options, then read pages until the run ends. ScanPages controls the run; ReadPage
 * collects the raw bytes of each frame, and TakeFrame turns them into 8-bit RGB rows of the
 * picture handed to the callback. An option that is absent or refused does not stop the scan.
 * Failures come back as text in the result, next to the count of pages already delivered.
 */
#include "platform/scan/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/text/text_helpers.h"
#include "platform/scan/sane_library.h"

namespace zorv::scan {
namespace {

// sane_init once for the process: backends keep their own state, and
// sane_exit would unload them under a later scan's feet.
bool Initialised(const SaneLibrary& sane) {
  // Both statics are shared by the whole process. Concurrent first callers wait for the one
  // sane_init, and its outcome is kept: after a failed start later calls return false without
  // another try.
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [&] {
    SANE_Int version = 0;
    ready = sane.sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  });
  return ready;
}

// The library's own text is preferred; the status name fills in when it gives none.
std::string Why(const SaneLibrary& sane, SANE_Status status, const std::string& step) {
  const char* text = sane.sane_strstatus(status);
  return step + ": " + (text ? text : SaneStatusName(status));
}

// Owns an opened handle. It cannot be copied, since a second owner would close the handle twice,
// and the SaneLibrary must outlive it.
class Device {
 public:
  Device(const SaneLibrary& sane, SANE_Handle handle) : sane_(sane), handle_(handle) {}
  ~Device() {
    // SANE expects sane_cancel to end a scan even after the last page was read normally. It has to
    // come before the close, which makes the handle invalid.
    sane_.sane_cancel(handle_);
    sane_.sane_close(handle_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  SANE_Handle get() const { return handle_; }

 private:
  const SaneLibrary& sane_;
  SANE_Handle handle_;
};

// The option of that name that can be set; -1 when there is none.
int OptionIndex(const SaneLibrary& sane, SANE_Handle h, const char* name, const SANE_Option_Descriptor** found) {
  // Option 0 holds SANE's option count, so the search starts at 1; a null descriptor marks the end
  // of the list.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane.sane_get_option_descriptor(h, i);
    if (!d) return -1;
    // The name is tested for null before strcmp because a descriptor may have none. An inactive or
    // read-only match is passed over and the search goes on.
    if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
        SANE_OPTION_IS_SETTABLE(d->cap)) {
      *found = d;
      return i;
    }
  }
}

// Sets a string option to the first entry of its list that `pick` accepts;
// false when none does or the device refuses.
template <class Pick>
bool ChooseString(const SaneLibrary& sane, SANE_Handle h, const char* name, Pick pick) {
  const SANE_Option_Descriptor* d = nullptr;
  const int index = OptionIndex(sane, h, name, &d);
  // The index is tested first: the descriptor pointer is set only when an option was found.
  if (index < 0 || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return false;
  for (const SANE_String_Const* entry = d->constraint.string_list; *entry; ++entry) {
    if (!pick(std::string(*entry))) continue;
    // SANE takes a string value in a buffer of the option's size. For size 8 this makes 9 zeroed
    // bytes and copies at most 8, so the value stays terminated even when the entry is cut.
    std::vector<char> value(static_cast<std::size_t>(d->size) + 1, '\0');
    std::strncpy(value.data(), *entry, value.size() - 1);
    // The first accepted entry decides; when the device refuses it, no later entry is tried.
    return sane.sane_control_option(h, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
  }
  return false;
}

void SetResolution(const SaneLibrary& sane, SANE_Handle h, int dpi) {
  const SANE_Option_Descriptor* d = nullptr;
  const int index = OptionIndex(sane, h, SANE_NAME_SCAN_RESOLUTION, &d);
  if (index < 0) return;
  // A fixed-point option takes 16.16 values: 300 dpi becomes 300 * 65536 = 19660800. An integer
  // option takes 300 as it is.
  SANE_Word value = d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi;
  if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)
    sane.sane_control_option(h, index, SANE_ACTION_SET_VALUE, &value, nullptr);
}

// The case is ignored: "Automatic Document Feeder" and "ADF Duplex" match, "Flatbed" does not.
bool IsFeeder(const std::string& source) {
  const std::string s = ToLower(source);
  return s.find("feeder") != std::string::npos || s.find("adf") != std::string::npos;
}

// One frame's bytes into the picture's RGB rows.
void TakeFrame(const SANE_Parameters& p, const std::vector<unsigned char>& data, RgbPicture& picture) {
  // A row too short for the pixels its driver reports is never read past.
  const std::size_t samples = static_cast<std::size_t>(std::max(p.pixels_per_line, 0)) * (p.format == SANE_FRAME_RGB ? 3 : 1);
  // One-bit rows are rounded up to whole bytes: 2550 grey pixels need (2550 + 7) / 8 = 319 bytes.
  // As RGB the same width needs 7650 bytes at depth 8 and 15300 at depth 16.
  const std::size_t rowBytes = p.depth == 1 ? (samples + 7) / 8 : samples * static_cast<std::size_t>(p.depth / 8);
  if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || static_cast<std::size_t>(p.bytes_per_line) < rowBytes) return;
  // Lines are counted from the bytes that arrived, since SANE may report the line count as unknown
  // beforehand. An incomplete last row is dropped by the division.
  const int lines = static_cast<int>(data.size() / static_cast<std::size_t>(p.bytes_per_line));
  // The first frame with data fixes the picture's size and fills it with 255. Later frames write
  // into the same pixels, so red, green and blue frames add up to one picture.
  if (picture.Pixels.empty()) {
    picture.Width = p.pixels_per_line;
    picture.Height = lines;
    picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * picture.Height * 3, 255);
  }
  const int height = std::min(lines, picture.Height);
  const int width = std::min(p.pixels_per_line, picture.Width);  // the frames of one page may disagree
  for (int y = 0; y < height; ++y) {
    // Source rows are bytes_per_line apart, which may include padding; the picture's rows are
    // packed at three bytes a pixel.
    const unsigned char* row = data.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
    unsigned char* out = picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width * 3;
    for (int x = 0; x < width; ++x) {
      // 16-bit samples are little- or big-endian as the host; the high byte
      // is the one that counts.
      const auto sample = [&](int index) -> unsigned char {
        // The leftmost pixel is the highest bit: index 10 is read from byte 1 with mask 0x20. A
        // set bit gives 0, a clear one 255.
        if (p.depth == 1) return (row[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
        if (p.depth == 16) {
          std::uint16_t v;
          std::memcpy(&v, row + index * 2, 2);
          return static_cast<unsigned char>(v >> 8);
        }
        return row[index];
      };
      switch (p.format) {
        case SANE_FRAME_RGB:
          for (int c = 0; c < 3; ++c) out[x * 3 + c] = sample(x * 3 + c);
          break;
        case SANE_FRAME_RED: out[x * 3] = sample(x); break;
        case SANE_FRAME_GREEN: out[x * 3 + 1] = sample(x); break;
        case SANE_FRAME_BLUE: out[x * 3 + 2] = sample(x); break;
        // A grey sample goes into all three channels.
        default: out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = sample(x); break;
      }
    }
  }
}

// Reads one page (all its frames) after a successful sane_start.
SANE_Status ReadPage(const SaneLibrary& sane, SANE_Handle h, RgbPicture& picture) {
  // The caller has already started the first frame; a device that sends a page in several frames
  // needs a sane_start before each further one.
  for (bool first = true;; first = false) {
    if (!first) {
      const SANE_Status started = sane.sane_start(h);
      if (started != SANE_STATUS_GOOD) return started;
    }
    SANE_Parameters p{};
    // Asked only after sane_start, when SANE's values are exact for this frame and no longer an
    // estimate.
    SANE_Status status = sane.sane_get_parameters(h, &p);
    if (status != SANE_STATUS_GOOD) return status;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16) return SANE_STATUS_UNSUPPORTED;
    std::vector<unsigned char> data;
    if (p.lines > 0) data.reserve(static_cast<std::size_t>(p.lines) * p.bytes_per_line);
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
      SANE_Int got = 0;
      status = sane.sane_read(h, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
      // EOF ends a frame, not the page; last_frame below tells whether another one follows.
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) return status;
      // A read may return fewer bytes than the buffer holds, so only `got` of them are kept.
      data.insert(data.end(), buffer.begin(), buffer.begin() + got);
    }
    TakeFrame(p, data, picture);
    if (p.last_frame) return SANE_STATUS_GOOD;
  }
}

// The device to open: SANE_DEFAULT_DEVICE, else the first listed.
std::string DeviceName(const SaneLibrary& sane, std::string& failure) {
  // A name from the environment is not checked against the device list; a wrong one shows up when
  // the device is opened.
  if (const char* chosen = std::getenv("SANE_DEFAULT_DEVICE"); chosen && *chosen) return chosen;
  const SANE_Device** devices = nullptr;
  const SANE_Status status = sane.sane_get_devices(&devices, SANE_FALSE);
  if (status != SANE_STATUS_GOOD) {
    failure = Why(sane, status, "No scanner can be listed");
    return {};
  }
  // SANE ends the list with a null pointer, so a null first entry means that it is empty.
  if (!devices || !devices[0]) {
    failure = "No scanner was found";
    return {};
  }
  return devices[0]->name;
}

}  // namespace

std::string SaneStatusName(int status) {
  // The order follows the values of SANE_Status, as the status is the index: 6 gives
  // "SANE_STATUS_JAMMED", while 12 is past the end and gives "SANE status 12".
  static const char* const names[] = {"SANE_STATUS_GOOD",        "SANE_STATUS_UNSUPPORTED", "SANE_STATUS_CANCELLED",
                                      "SANE_STATUS_DEVICE_BUSY", "SANE_STATUS_INVAL",       "SANE_STATUS_EOF",
                                      "SANE_STATUS_JAMMED",      "SANE_STATUS_NO_DOCS",     "SANE_STATUS_COVER_OPEN",
                                      "SANE_STATUS_IO_ERROR",    "SANE_STATUS_NO_MEM",      "SANE_STATUS_ACCESS_DENIED"};
  if (status < 0 || status >= static_cast<int>(std::size(names))) return "SANE status " + std::to_string(status);
  return names[status];
}

ScanResult ScanPages(const ScanRequest& request, const std::function<void(RgbPicture&&)>& page,
                     const SaneLibrary* sane) {
  ScanResult result;
  if (!sane) {
    result.Result = Outcome::Failed("The scanner library libsane cannot be loaded");
    return result;
  }
  if (!Initialised(*sane)) {
    result.Result = Outcome::Failed("The scanner library libsane cannot be started");
    return result;
  }
  std::string failure;
  const std::string name = DeviceName(*sane, failure);
  if (name.empty()) {
    result.Result = Outcome::Failed(failure);
    return result;
  }
  SANE_Handle handle = nullptr;
  if (const SANE_Status status = sane->sane_open(name.c_str(), &handle); status != SANE_STATUS_GOOD) {
    result.Result = Outcome::Failed(Why(*sane, status, "The scanner " + name + " cannot be opened"));
    return result;
  }
  // Made right after the open, so the handle is closed on each return below and also when the
  // callback throws.
  Device device(*sane, handle);
  ChooseString(*sane, handle, SANE_NAME_SCAN_MODE, [](const std::string& mode) {
    return EqualsIgnoreCase(mode, SANE_VALUE_SCAN_MODE_COLOR) || EqualsIgnoreCase(mode, "Colour");
  });
  SetResolution(*sane, handle, request.Dpi > 0 ? request.Dpi : 300);
  // False when no feeder was asked for or none could be set; the loop then stops after one page.
  const bool feeder = request.AutoFeed && ChooseString(*sane, handle, SANE_NAME_SCAN_SOURCE, IsFeeder);
  for (;;) {
    SANE_Status status = sane->sane_start(handle);
    // Out of paper: the feeder's normal end, and an empty one adds nothing.
    if (status == SANE_STATUS_NO_DOCS) break;
    RgbPicture picture;
    picture.Dpi = request.Dpi > 0 ? request.Dpi : 300;
    // Only the sane_start above may end the run with NO_DOCS. The same status from inside a page
    // counts as a failure of that page.
    if (status == SANE_STATUS_GOOD) status = ReadPage(*sane, handle, picture);
    if (status != SANE_STATUS_GOOD) {
      // Pages counts what was delivered, so a failure after two pages names page 3.
      result.Result = Outcome::Failed(Why(*sane, status, "Page " + std::to_string(result.Pages + 1) + " was not scanned"));
      break;
    }
    ++result.Pages;
    page(std::move(picture));
    if (!feeder) break;
  }
  return result;
}

}  // namespace zorv::scan
