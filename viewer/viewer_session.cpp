#include "viewer/viewer_session.h"

namespace zorv {

std::string ViewerCaption(const ViewerSession& s) {
  return s.Edition.CaptionPrefix + s.ViewerUserName + " - " + s.Build;
}

ViewerSettingsFiles ViewerFiles(const ViewerSession& session) {
  return {session.Folder + "/" + session.Edition.SettingsFile, session.Folder + "/" + session.Edition.ScanTemplateFile};
}

}  // namespace zorv
