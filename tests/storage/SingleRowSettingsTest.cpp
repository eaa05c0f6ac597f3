// The single-row settings helper: one SELECT into the listed fields (NULL read
// as 0 or ""), one UPDATE per stored column (nil stored as ""), and an unknown
// column refused.
#include <gtest/gtest.h>

#include "RecordsTestSupport.h"
#include "foundation/Exception.h"
#include "storage/SingleRowSettings.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Exercises the helper on the announcements row through load, store and load again, setting the
// row up and checking it with direct SQL so that the helper is not its own witness.
class SingleRowSettingsTest : public RecordsTest {};

TEST_F(SingleRowSettingsTest, ReadsTheRowAndWritesOneColumnAtATime) {
  SQLStatement::executeWithSQL(
      "UPDATE announcements SET remoteControl=2, timeIntervalID=NULL, shorten=1, volume=0.5, itemList='3,0' WHERE "
      "key=1");
  // Starting at -1 shows that the 0 read for the NULL interval was written by load and was not
  // there before.
  std::int32_t remote = -1, interval = -1;
  bool shorten = false;
  float volume = 0;
  std::optional<std::string> items;
  SingleRowSettings row("announcements", {{"remoteControl", &remote},
                                          {"timeIntervalID", &interval},
                                          {"shorten", &shorten},
                                          {"volume", &volume},
                                          {"itemList", &items}});
  ASSERT_TRUE(row.load());
  EXPECT_EQ(remote, 2);
  EXPECT_EQ(interval, 0) << "NULL reads as 0";
  EXPECT_TRUE(shorten);
  EXPECT_FLOAT_EQ(volume, 0.5f);
  EXPECT_EQ(items, "3,0");

  remote = 1;
  items.reset();
  row.store("itemList");
  // IS NULL gives 0, the empty text adds nothing between the commas, and remoteControl is still 2
  // in the table although the bound field is already 1.
  EXPECT_EQ(queryString("SELECT (itemList IS NULL) || ',' || itemList || ',' || remoteControl FROM announcements"),
            "0,,2")
      << "nil is stored as \"\" and only the named column is written";
  EXPECT_THROW(row.store("nosuchcolumn"), kelvo::Exception);

  SQLStatement::executeWithSQL("DELETE FROM announcements");
  // A value found nowhere in the table, so an overwritten field would show.
  remote = 7;
  EXPECT_FALSE(row.load());
  EXPECT_EQ(remote, 7) << "without the row the fields keep their values";
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
