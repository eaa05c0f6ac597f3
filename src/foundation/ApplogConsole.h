#pragma once
// The platform's console log (ns::Log) sent into the application log.

namespace kelvo {

// From now on every ns::Log line is written to the application log with the tag "Console" while the
// log is open, and to stderr while it is not. The log's own write failures still reach stderr.
void applogTakeConsoleLog();

}  // namespace kelvo
