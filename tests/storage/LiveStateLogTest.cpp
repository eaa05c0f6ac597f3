// The live ride's state log is kept past its expiry while no state row is
// written, and read again as soon as the table or the run's load flag changes
// by any path, giving what a fresh read gives.
#include <functional>
#include <utility>
#include <vector>

#include "RunSeriesTestSupport.h"
#include "ns/Clock.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class LiveStateLogTest : public RunSeriesTest {};

TEST_F(LiveStateLogTest, LiveStateLogIsKeptUntilAStateRowChanges) {
  addRun(1);
  addState(1, 0, 1);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  LiveRun::setTestDouble(&live);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a state row", [] { addState(1, 100, 2); }},
      {"a state row of another run", [] { addState(2, 5, 1); }},
      {"the run's data set aside", [] { SQLStatement::executeWithSQL("UPDATE run SET dontLoadRunData=1"); }},
      {"and taken back", [] { SQLStatement::executeWithSQL("UPDATE run SET dontLoadRunData=0"); }},
      {"a rolled-back state row",
       [] {
         SQLStatement::executeWithSQL("BEGIN");
         addState(1, 200, 1);
         SQLStatement::executeWithSQL("ROLLBACK");
       }},
      {"the table emptied", [] { SQLStatement::executeWithSQL("DELETE FROM runState"); }},
      {"a state row again", [] { addState(1, 300, 1); }}};
  auto log = RunStateLog::stateLogWithRunID(1);
  ASSERT_TRUE(log);
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    if (log) {
      // Expired with nothing written: the same log, its rows not read again.
      ns::Clock::advanceBy(5.5);
      const double expires = log->expires();
      EXPECT_EQ(RunStateLog::stateLogWithRunID(1), log);
      EXPECT_GT(log->expires(), expires);
    }
    change();
    ns::Clock::advanceBy(5.5);
    log = RunStateLog::stateLogWithRunID(1);
    auto fresh = RunStateLog::_initWithRunID(1);
    ASSERT_EQ(log == nullptr, fresh == nullptr);
    if (!log) continue;
    ASSERT_EQ(log->count(), fresh->count());
    for (std::int32_t i = 0; i < log->count(); ++i) {
      EXPECT_EQ(log->array()[i].timeOffset, fresh->array()[i].timeOffset);
      EXPECT_EQ(log->array()[i].runState, fresh->array()[i].runState);
    }
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
