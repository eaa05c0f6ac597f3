// Least behaviour until the message engine lands: the calendar title of a
// ride is its e-mail subject and the calendar note its run-data text without
// links.
#include "messaging/AutoMessage.h"
#include "storage/Run.h"

namespace kelvo {

std::shared_ptr<AutoMessage> AutoMessage::autoMessageForRun_transport_type(std::int32_t runID, std::int32_t transport,
                                                                           std::int32_t) {
  if (transport == 3) return std::make_shared<AutoMessage>(Run::emailSubjectForRun_runFileType(runID, 0));
  if (transport == 4) return std::make_shared<AutoMessage>(Run::runDataEmailForRun_runDataExportType(runID, 1));
  return std::make_shared<AutoMessage>("");
}

}  // namespace kelvo
