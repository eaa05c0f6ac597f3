/*
 * Keeps the competitor table mirrored in memory and draws the labelled icons. classInit makes sure
 * there is a row with ID 0 and loads the table; adding, updating and removing write to the
 * database first and then call loadCompetitors, so readers see what was stored. Lookups by
 * position and by ID share the same objects. Each load builds new objects, which is also how icon
 * images cached in the old ones go out of use.
 */
#include "storage/Competitor.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/Graphemes.h"
#include "ns/StringEncoding.h"
#include "ns/Text.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// Two views of the same objects: array holds the display order and dict finds one by ID. They are
// replaced together in loadCompetitors, so they agree.
struct CompetitorGlobals {
  std::vector<std::shared_ptr<Competitor>> array;
  std::map<std::int32_t, std::shared_ptr<Competitor>> dict;
};

std::unique_ptr<CompetitorGlobals> gCompetitorGlobals;

// Creates the holder on demand, so that lookups before classInit or after classRelease find an
// empty list instead of a null pointer.
CompetitorGlobals& globals() {
  if (!gCompetitorGlobals) gCompetitorGlobals = std::make_unique<CompetitorGlobals>();
  return *gCompetitorGlobals;
}

// Tests ASCII white space without consulting the locale; a space encoded in several bytes doesn't
// separate words here.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Byte length of the character starting at s[i]; a byte that starts no
// well-formed character counts alone.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  char32_t cp = 0;
  std::size_t n = ns::decodeUTF8(s, i, &cp);
  // Counting a malformed byte as one keeps callers' loops moving forward; a length of 0 would make
  // them spin.
  return n == 0 ? 1 : n;
}

// The part of the image between x0 and x0 + width, as a new image.
std::shared_ptr<gfx::Image> imageSlice(const gfx::Image& image, float x0, float width) {
  // The whole image is drawn shifted left by x0 into a context as wide as the slice, so just the
  // wanted part lands inside it. Keeping the source's scale preserves its resolution.
  gfx::Size size = image.size();
  gfx::beginImageContext(gfx::Size{width, size.height}, image.scale());
  gfx::currentContext()->drawImage(gfx::Rect{{-x0, 0}, size}, image);
  std::shared_ptr<gfx::Image> slice = gfx::imageFromCurrentImageContext();
  gfx::endImageContext();
  return slice;
}

}  // namespace

Competitor::Competitor(std::int32_t competitorID, std::int32_t competitorIconID, std::string name, std::string initials,
                       std::int32_t share)
    : competitorID_(competitorID),
      competitorIconID_(competitorIconID),
      name_(std::move(name)),
      initials_(std::move(initials)),
      share_(share) {}

void Competitor::classInit() {
  gCompetitorGlobals = std::make_unique<CompetitorGlobals>();
  SQLStatement count("SELECT COUNT(*) FROM competitor");
  count.step();
  std::int32_t n = count.columnInt();
  count.reset();
  if (n == 0) {
    // The ID is given explicitly because 0 marks the user, and an ID assigned by the database
    // would not be 0. The two bound values are that ID and a share of 1, which stands for
    // initials.
    SQLStatement insert(
        "INSERT INTO competitor (competitorID, competitorIconID, name, initials, share) VALUES (?, 0, '', '', ?)");
    insert.bindInt(0);
    insert.bindInt(1);
    insert.step();
    insert.reset();
    // The load has to come first: setMeInitialsFromRegistration looks the user up in memory and
    // would return at once if row 0 were not there yet.
    loadCompetitors();
    setMeInitialsFromRegistration();
  } else {
    loadCompetitors();
  }
}

void Competitor::classRelease() { gCompetitorGlobals.reset(); }

// Builds both containers in locals and moves them into the globals at the end, so the previous
// list stays in place while rows are read and sorted. Old objects live on for as long as someone
// holds a pointer to them.
void Competitor::loadCompetitors() {
  std::vector<std::shared_ptr<Competitor>> array;
  std::map<std::int32_t, std::shared_ptr<Competitor>> dict;
  SQLStatement stmt("SELECT competitorID, competitorIconID, name, initials, share FROM competitor");
  while (stmt.step() == SQLITE_ROW) {
    std::int32_t competitorID = stmt.columnInt();
    std::int32_t iconID = stmt.columnInt();
    std::string name = stmt.columnNSString();
    std::string initials = stmt.columnNSString();
    std::int32_t share = stmt.columnInt();
    auto c = std::make_shared<Competitor>(competitorID, iconID, name, initials, share);
    array.push_back(c);
    dict[competitorID] = c;
  }
  // Being stable, the sort leaves competitors with equal names in the order the query returned
  // them.
  std::stable_sort(array.begin(), array.end(),
                   [](const auto& a, const auto& b) { return a->compareCompetitorNameForCompetitor(*b) < 0; });
  auto me = std::find_if(array.begin(), array.end(), [](const auto& c) { return c->competitorID() == 0; });
  // Rotating moves the user to the front and shifts those before it by one, without disturbing
  // their order: A, B, me, C becomes me, A, B, C.
  if (me != array.end()) std::rotate(array.begin(), me, me + 1);
  std::int32_t number = 1;
  for (auto& c : array) c->setNumber(number++);
  CompetitorGlobals& g = globals();
  g.array = std::move(array);
  g.dict = std::move(dict);
}

// The reference is to the shared vector itself, whose contents the next load replaces. Copy it
// before a loop whose body adds, updates or removes competitors.
const std::vector<std::shared_ptr<Competitor>>& Competitor::competitors() { return globals().array; }

std::int32_t Competitor::count() { return static_cast<std::int32_t>(globals().array.size()); }

// Gives nullptr for an unknown ID. The object returned is a snapshot: after a reload, look it up
// again to see new values.
std::shared_ptr<Competitor> Competitor::competitorWithCompetitorID(std::int32_t competitorID) {
  CompetitorGlobals& g = globals();
  auto it = g.dict.find(competitorID);
  return it == g.dict.end() ? nullptr : it->second;
}

std::int32_t Competitor::addCompetitorWithCompetitorIconID_name_initials_share(std::int32_t competitorIconID,
                                                                               const std::string& name,
                                                                               const std::string& initials,
                                                                               std::int32_t share) {
  SQLStatement stmt("INSERT INTO competitor (competitorIconID, name, initials, share) VALUES (?, ?, ?, ?)");
  stmt.bindInt(competitorIconID);
  stmt.bindNSString(name);
  stmt.bindNSString(initials);
  stmt.bindInt(share);
  stmt.step();
  // The insert names no ID, so the new one is the row ID the database assigned. It has to be read
  // before another insert on the connection replaces it.
  std::int32_t competitorID = SQLStatement::lastInsertRowID();
  stmt.reset();
  loadCompetitors();
  return competitorID;
}

// Rewrites every editable column, so a caller that changes one value must pass the current ones
// for the rest, as setMeInitialsFromRegistration does. An ID without a row changes nothing, but
// the reload still happens.
void Competitor::updateCompetitorWithCompetitorID_competitorIconID_name_initials_share(std::int32_t competitorID,
                                                                                       std::int32_t competitorIconID,
                                                                                       const std::string& name,
                                                                                       const std::string& initials,
                                                                                       std::int32_t share) {
  SQLStatement stmt("UPDATE competitor SET competitorIconID=?, name=?, initials=?, share=? WHERE competitorID=?");
  stmt.bindInt(competitorIconID);
  stmt.bindNSString(name);
  stmt.bindNSString(initials);
  stmt.bindInt(share);
  stmt.bindInt(competitorID);
  stmt.step();
  stmt.reset();
  loadCompetitors();
}

void Competitor::setMeInitialsFromRegistration() {
  auto me = competitorWithCompetitorID(0);
  // Initials already present win, so calling this again doesn't overwrite what the user entered.
  if (!me || !me->initials().empty()) return;
  std::string firstName, lastName;
  {
    SQLStatement stmt("SELECT firstName, lastName FROM register WHERE key=1");
    stmt.step();
    firstName = stmt.columnNSString();
    lastName = stmt.columnNSString();
  }
  std::string name;
  if (!firstName.empty() && !lastName.empty()) {
    name = ns::format("%@ %@", firstName, lastName);
  } else if (!lastName.empty()) {
    name = lastName;
  } else if (!firstName.empty()) {
    name = firstName;
  } else {
    return;
  }
  std::string initials = defaultInitialsForName(name);
  if (initials.empty()) return;
  updateCompetitorWithCompetitorID_competitorIconID_name_initials_share(0, me->competitorIconID(), me->name(), initials,
                                                                        me->share());
}

// Walks the name character by character and takes the first cluster after the start or after white
// space. Runs of spaces merely set the flag again, so " Jo  Li" gives "JL"; an empty or blank name
// gives an empty string.
std::string Competitor::defaultInitialsForName(const std::string& name) {
  std::string initials;
  bool atWordStart = true;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = utf8Length(name, i);
    if (n == 1 && isSpace(static_cast<unsigned char>(name[i]))) {
      atWordStart = true;
    } else if (atWordStart) {
      // A word's first letter with its accents (or its whole flag, its skin tone).
      n = ns::graphemesEnd(std::string_view(name).substr(i), 1);
      initials += name.substr(i, n);
      atWordStart = false;
    }
    i += n;
  }
  return initials;
}

std::int32_t Competitor::defaultCompetitorIconID() {
  // Slot 0 stays unused so that icon numbers index the array directly. With 2, 1, 0, 1, 0 uses of
  // icons 1 to 5, best moves from 1 to 2 to 3 and stays there, because icon 5 is merely equal.
  std::int32_t uses[6] = {0, 0, 0, 0, 0, 0};
  for (const auto& c : globals().array) {
    if (c->competitorIconID() >= 1 && c->competitorIconID() <= 5) ++uses[c->competitorIconID()];
  }
  std::int32_t best = 1;
  for (std::int32_t i = 2; i <= 5; ++i) {
    if (uses[i] < uses[best]) best = i;
  }
  return best;
}

// Cuts the icon down the middle and stretches each half separately, so that the middle of the
// artwork stays centred while the label widens. The pieces and the text are then drawn into a new
// image of the final width.
std::shared_ptr<gfx::Image> Competitor::iconImageWithString_competitorIconID(const std::string& text,
                                                                             std::int32_t competitorIconID) {
  auto icon = gfx::Image::imageNamed(ns::format("iconCompetitor%d.png", competitorIconID));
  if (!icon || competitorIconID == 0) return icon;
  gfx::Size size = icon->size();
  float leftWidth = std::round(size.width / 2);
  float rightWidth = std::round(size.width - leftWidth);
  auto left = imageSlice(*icon, 0, leftWidth);
  auto right = imageSlice(*icon, leftWidth, rightWidth);
  if (!left || !right) return icon;
  left = left->stretchableImageWithLeftCapWidth_topCapHeight(10, 0);
  right = right->stretchableImageWithLeftCapWidth_topCapHeight(static_cast<int>(rightWidth) - 10, 0);

  gfx::Font font = gfx::Font::boldSystemFontOfSize(10);
  float textWidth = gfx::sizeWithFont(text, font).width;
  // The text gets 17 points of room, and the icon doesn't shrink below its own width. For a 32
  // point icon and 30 point text, width is 47, the halves are 24 and 23, and the text starts at 9.
  float width = std::max(textWidth + 17, size.width);
  float half = std::round(width / 2);
  gfx::beginImageContext(gfx::Size{width, size.height}, icon->scale());
  gfx::Context& context = *gfx::currentContext();
  context.drawImage(gfx::Rect{{0, 0}, {half, size.height}}, *left);
  context.drawImage(gfx::Rect{{half, 0}, {width - half, size.height}}, *right);
  context.setRGBFillColor(0, 0, 0, 1);
  context.drawTextAtPoint(text, gfx::Point{std::round((width - textWidth) * 0.5f + 0.5f), 5}, font);
  std::shared_ptr<gfx::Image> image = gfx::imageFromCurrentImageContext();
  gfx::endImageContext();
  return image;
}

// Runs, competitor row and import marker change inside one transaction, so they take effect
// together at the commit.
void Competitor::remove() {
  SQLStatement::beginTransaction();
  // runCount includes pending imports, so this test merely skips needless work; the query below
  // decides which runs are deleted.
  if (runCount() > 0) {
    // The IDs are collected first so that no query is still stepping through the run table while
    // deleteRun changes it.
    std::vector<std::int32_t> runIDs;
    {
      SQLStatement stmt("SELECT runID FROM run WHERE competitorID=? AND import=0");
      stmt.bindInt(competitorID_);
      while (stmt.step() == SQLITE_ROW) runIDs.push_back(stmt.columnInt());
    }
    for (std::int32_t runID : runIDs) Run::deleteRun(runID);
  }
  {
    SQLStatement stmt("DELETE FROM competitor WHERE competitorID=?");
    stmt.bindInt(competitorID_);
    stmt.step();
  }
  {
    // The competitor the last import was filed under goes with it.
    SQLStatement stmt("UPDATE kelvo SET lastImportCompetitorID=-1 WHERE key=1 AND lastImportCompetitorID=?");
    stmt.bindInt(competitorID_);
    stmt.step();
  }
  SQLStatement::commit();
  // Must stay last: the reload drops the list's pointers to this object, which may destroy it if
  // the caller holds none.
  loadCompetitors();
}

std::int32_t Competitor::runCount() const {
  SQLStatement stmt("SELECT COUNT(*) FROM run WHERE competitorID=?");
  stmt.bindInt(competitorID_);
  stmt.step();
  return stmt.columnInt();
}

// Steps down from the chosen setting to what the data can support. Share 0 with an empty name but
// initials present gives 1; share 1 without initials gives 2.
std::int32_t Competitor::effectiveShare() const {
  if (share_ == 0 && !name_.empty()) return 0;
  if ((share_ == 0 || share_ == 1) && !initials_.empty()) return 1;
  return 2;
}

// Drawn on first use and kept for the life of the object. A missing image isn't remembered, so the
// next call tries again.
std::shared_ptr<gfx::Image> Competitor::iconImage() {
  if (!iIconImage_) iIconImage_ = iconImageWithString_competitorIconID(initials_, competitorIconID_);
  return iIconImage_;
}

// There is a third character when the second one ends before the string does: "ABC" ends its
// second at byte 2 of 3 and becomes "A…", while "AB" is kept whole.
std::string Competitor::pinIconText() const {
  // The pin draws two letters at the most, counted as a reader sees them: a flag or an accented letter is one.
  if (ns::graphemesEnd(initials_, 2) < initials_.size())
    return initials_.substr(0, ns::graphemesEnd(initials_, 1)) + "\u2026";
  return initials_;
}

std::shared_ptr<gfx::Image> Competitor::pinIconImage() {
  if (!iPinIconImage_) iPinIconImage_ = iconImageWithString_competitorIconID(pinIconText(), competitorIconID_);
  return iPinIconImage_;
}

// Negative means this one sorts first. The user is compared under the localized word for "me",
// whatever name is stored.
int Competitor::compareCompetitorNameForCompetitor(const Competitor& other) const {
  const std::string& a = competitorID_ == 0 ? LocStr("CompetitorMe") : name_;
  const std::string& b = other.competitorID_ == 0 ? LocStr("CompetitorMe") : other.name_;
  return ns::localizedCompare(a, b);
}

}  // namespace kelvo
