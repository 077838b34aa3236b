// PCL raster graphics: rows sent by plane with compression modes 0 (none),
// 1 (run length), 2 (TIFF PackBits) and 3 (delta row), gathered into one
// picture between start and end of raster graphics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pcl/pcl_colour.h"
#include "platform/pcl/pcl_page_model.h"

namespace zorv::pcl {

using RasterRow = std::vector<std::uint8_t>;

// Decodes one row of `mode` from `data` against the seed row (the plane's
// previous row) into `row`, at most `maxBytes` long. False for modes that are
// not supported; `row` is then left as an empty row.
bool DecodeRasterRow(int mode, std::string_view data, const RasterRow& seed, RasterRow& row, std::size_t maxBytes);

struct RasterStart {
  double x = 0, y = 0;       // points
  double pixelSize = 1;      // points per pixel
  int sourceWidth = 0;       // pixels; 0: as wide as the widest row
  int sourceHeight = 0;      // rows; 0: unlimited
  int maxWidth = 0;          // pixels that fit the logical page
  int maxRows = 0;           // rows that fit the page
  std::size_t byteBudget = 0;  // decoded bytes this picture may hold
  std::size_t maxPixels = 0;   // pixels of the finished picture
  Palette palette;
  Rgb foreground;
  bool transparent = true;   // white pixels let the paper show
};

class RasterGraphics {
 public:
  void Start(const RasterStart& start);
  bool active() const { return active_; }
  void SetCompression(int mode) { compression_ = mode; }
  // One plane of the current row; `lastPlane` completes the row.
  void TransferPlane(std::string_view data, bool lastPlane);
  // ESC *b#Y: rows left blank; the seed rows start again from zero.
  void SkipRows(int count);
  // Rows sent so far (each moves the cursor down one pixel).
  int rowCount() const { return rowCount_; }
  const RasterStart& start() const { return start_; }
  std::optional<RasterImage> Finish();
  bool unsupportedCompressionSeen() const { return unsupportedSeen_; }

 private:
  int Planes() const;
  void CompleteRow();

  RasterStart start_;
  bool active_ = false;
  int compression_ = 0;
  int rowCount_ = 0;
  int planeInRow_ = 0;
  std::size_t bytesHeld_ = 0;
  std::vector<RasterRow> seeds_;
  std::vector<RasterRow> currentRow_;
  // Rows by plane; an empty vector stands for a blank row.
  std::vector<std::vector<RasterRow>> rows_;
  bool unsupportedSeen_ = false;
};

}  // namespace zorv::pcl
