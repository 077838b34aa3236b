#include "viewer/viewer_session.h"

namespace zorv {

std::string ViewerCaption(const ViewerSession& s) {
  return s.Edition.CaptionPrefix + s.ViewerUserName + " - " + s.Build;
}

}  // namespace zorv
