#include "viewer/viewer_counters.h"

namespace zorv {

void ViewerCounters::Count(int code) {
  switch (code) {
    case 17: case 34: case 48: case 116: ++Print; break;
    case 42: ++Voice; break;
    case 52: ++Email; break;
    case 55: ++Fax; break;
    case 77: case 91: case 110: ++Archive; break;
    case 90: ++Xml; break;
    case 92: ++Sms; break;
    case 100: ++Scan; break;
    case 112: ++Sync; break;
    case 76: case 93: case 94: case 95: break;
    default: ++Error; break;
  }
}

}  // namespace zorv
