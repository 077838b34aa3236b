// libjpeg reports errors through a callback that must not return: it jumps
// back to the encoder's start, and nothing with a destructor lives between.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/scan/rgb_picture.h"

namespace zorv::scan {
namespace {

struct JumpingErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Back;
  unsigned char* Buffer = nullptr;  // the destination's, kept here to be freed after a jump
  unsigned long Size = 0;
};

[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->Back, 1); }

// The JPEG in memory that libjpeg allocated, or nullptr.
unsigned char* Compress(const RgbPicture& picture, int quality, unsigned long& size) {
  jpeg_compress_struct info{};
  JumpingErrors errors{};
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = JumpBack;
  if (setjmp(errors.Back)) {
    jpeg_destroy_compress(&info);
    std::free(errors.Buffer);
    return nullptr;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &errors.Buffer, &errors.Size);
  info.image_width = static_cast<JDIMENSION>(picture.Width);
  info.image_height = static_cast<JDIMENSION>(picture.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (picture.Dpi > 0) {
    info.density_unit = 1;
    info.X_density = info.Y_density = static_cast<UINT16>(picture.Dpi);
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(picture.Width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(picture.Pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  size = errors.Size;
  return errors.Buffer;
}

}  // namespace

std::string EncodeJpeg(const RgbPicture& picture, int quality) {
  if (picture.empty() || picture.Pixels.size() < static_cast<std::size_t>(picture.Width) * picture.Height * 3)
    return {};
  unsigned long size = 0;
  unsigned char* data = Compress(picture, quality < 1 ? 1 : quality > 100 ? 100 : quality, size);
  if (!data) return {};
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::free(data);
  return bytes;
}

}  // namespace zorv::scan
