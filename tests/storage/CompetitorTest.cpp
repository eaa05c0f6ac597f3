// Competitors: the user's own row, sorting and numbering, initials, icons, removal.
#include "RecordsTestSupport.h"
#include "gfx/Image.h"
#include "transfer/Import.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using CompetitorTest = RecordsTest;

TEST_F(CompetitorTest, FreshDatabaseHasOnlyTheUser) {
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM competitor"), 1);
  // ID 0 is the user's own row. It exists from the start, with name and initials still empty.
  auto me = Competitor::competitorWithCompetitorID(0);
  ASSERT_TRUE(me);
  EXPECT_EQ(me->competitorIconID(), 0);
  EXPECT_EQ(me->name(), "");
  EXPECT_EQ(me->initials(), "");
  EXPECT_EQ(me->share(), 1);
  EXPECT_EQ(me->number(), 1);
}

TEST_F(CompetitorTest, InitialsComeFromTheRegistration) {
  SQLStatement::executeWithSQL("UPDATE register SET firstName='Jane', lastName='Doe' WHERE key=1");
  Competitor::setMeInitialsFromRegistration();
  EXPECT_EQ(Competitor::competitorWithCompetitorID(0)->initials(), "JD");
  // Kept once set.
  SQLStatement::executeWithSQL("UPDATE register SET firstName='Zed', lastName='' WHERE key=1");
  // Initials are only filled in while they are empty. Working them out again from "Zed" would give
  // "Z", so "JD" shows that the second call changed nothing.
  Competitor::setMeInitialsFromRegistration();
  EXPECT_EQ(Competitor::competitorWithCompetitorID(0)->initials(), "JD");

  // One letter is taken from each word, with its case kept, so "de" gives a small d. Extra spaces
  // make no empty words, and a tab separates words like a space does. The accented capital is two
  // bytes in UTF-8 and has to be taken whole.
  struct Case {
    const char* name;
    const char* initials;
  } cases[] = {{"Anna de Vries", "AdV"},
               {"  zoe   ", "z"},
               {"", ""},
               {"\xC3\x89mile Zola", "\xC3\x89Z"},
               {"a\tb", "ab"},
               // A first letter keeps its accent, a flag both its letters.
               {"E\u0301mile Zola", "E\u0301Z"},
               {"\U0001F1EB\U0001F1F7 Team", "\U0001F1EB\U0001F1F7T"}};
  for (const Case& c : cases) EXPECT_EQ(Competitor::defaultInitialsForName(c.name), c.initials) << c.name;
}

TEST_F(CompetitorTest, SortedWithTheUserFirstAndNumbered) {
  // Added in reverse order, so the sorted list below cannot come from the order of insertion.
  Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "zoe", "Z", 0);
  Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Adam", "A", 0);
  const auto& all = Competitor::competitors();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->competitorID(), 0);
  EXPECT_EQ(all[1]->name(), "Adam");
  EXPECT_EQ(all[2]->name(), "zoe");
  // The number is the position in the sorted list counted from 1, so the user is 1 and the others
  // move when someone is added before them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(all[i]->number(), i + 1);

  // Icons 1, 1 and 2 in use: 3 is next.
  Competitor::addCompetitorWithCompetitorIconID_name_initials_share(2, "Bo", "B", 0);
  EXPECT_EQ(Competitor::defaultCompetitorIconID(), 3);
}

TEST_F(CompetitorTest, ShareAndPinText) {
  struct Case {
    int share;
    const char* name;
    const char* initials;
    // The share that applies after falling back: 0 needs a name and becomes 1 without one, and 1
    // needs initials and becomes 2 without them. 2 stays as it is even when both are there.
    int effective;
  } cases[] = {{0, "Ann", "A", 0}, {0, "", "JD", 1}, {1, "Ann", "A", 1}, {1, "Ann", "", 2}, {2, "Ann", "A", 2}};
  for (const Case& c : cases) {
    // Built directly, without a row in the table, since the result depends only on the values
    // passed in.
    Competitor x(9, 1, c.name, c.initials, c.share);
    EXPECT_EQ(x.effectiveShare(), c.effective) << c.share << c.name << c.initials;
  }
  // Initials of more than two letters keep their first whole letter.
  const struct {
    const char* initials;
    const char* pin;
  } pins[] = {{"KLM", "K\u2026"},
              {"KL", "KL"},
              {"ÅÖ", "ÅÖ"},
              {"ÅÖÄ", "Å\u2026"},
              {"\U0001F6B4A", "\U0001F6B4A"},
              {"\U0001F6B4AB", "\U0001F6B4\u2026"},
              // Letters as a reader counts them: a flag, a letter with a combining accent, a skin tone.
              {"\U0001F1EB\U0001F1F7A", "\U0001F1EB\U0001F1F7A"},
              {"\U0001F1EB\U0001F1F7AB", "\U0001F1EB\U0001F1F7\u2026"},
              {"E\u0301A", "E\u0301A"},
              {"E\u0301AB", "E\u0301\u2026"},
              {"\U0001F44D\U0001F3FFAB", "\U0001F44D\U0001F3FF\u2026"}};
  // The limit is two letters as seen, not bytes or code points. A flag followed by A is three code
  // points but two letters and is shown in full; with a B added it is three letters, so the flag
  // and an ellipsis remain.
  for (const auto& p : pins) EXPECT_EQ(Competitor(9, 1, "", p.initials, 0).pinIconText(), p.pin) << p.initials;
}

TEST_F(CompetitorTest, IconsCarryTheInitials) {
  auto plain = Competitor::iconImageWithString_competitorIconID("ABC", 0);
  ASSERT_TRUE(plain);
  auto base = Competitor::iconImageWithString_competitorIconID("", 2);
  ASSERT_TRUE(base);
  // The three letters on the other icon fit inside it, so they leave the width the same as that of
  // an icon without text.
  EXPECT_EQ(base->size().width, plain->size().width);  // never narrower than the icon
  auto wide = Competitor::iconImageWithString_competitorIconID("WWWWWWWW", 2);
  ASSERT_TRUE(wide);
  // Eight wide letters do not fit, so the image grows sideways only; the height stays that of the
  // icon.
  EXPECT_GT(wide->size().width, base->size().width);
  EXPECT_EQ(wide->size().height, base->size().height);
}

TEST_F(CompetitorTest, RemovingKeepsPendingImports) {
  std::int32_t id = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Rival", "R", 0);
  std::int32_t run = addRun(0, 60, 100);
  std::int32_t pending = addRun(0, 60, 100);
  kelvo::Run::setCompetitorID_forRun(id, run);
  kelvo::Run::setCompetitorID_forRun(id, pending);
  // The only difference between the two runs: this one is marked as an import still pending, which
  // is what spares it when the competitor is removed.
  kelvo::Run::setImport_forRun(true, pending);
  Import::setLastImportCompetitorID(id);
  auto rival = Competitor::competitorWithCompetitorID(id);
  // Pending imports count among the competitor's runs too.
  EXPECT_EQ(rival->runCount(), 2);
  rival->remove();
  EXPECT_EQ(Competitor::competitorWithCompetitorID(id), nullptr);
  EXPECT_FALSE(kelvo::Run::exists(run));
  EXPECT_TRUE(kelvo::Run::exists(pending));
  // -1 means no competitor is remembered. Removal has to clear the remembered ID, or the next
  // import would start from one that no longer exists.
  EXPECT_EQ(Import::getLastImportCompetitorID(), -1);
  // Whatever transaction the removal opened must be closed again; one left open would take in the
  // writes that follow.
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  // Its run's record finds no competitor.
  EXPECT_EQ(kelvo::Run(pending, kRunFieldCompetitorID).competitor(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
