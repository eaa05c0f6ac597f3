// The registration form against the fake device-request server: the checks of
// the form, the escaped query of the queued request, the confirmation, and the
// addresses other parts ask for; the form's rows show their whole texts.

#include <map>
#include <string>

#include "TransferTestSupport.h"
#include "foundation/Identity.h"
#include "history/RegisterVC.h"
#include "ns/URL.h"
#include "storage/ActivityType.h"
#include "storage/SQLStatement.h"
#include "support/LabelFit.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Drives the registration form by the calls that typing and tapping would make, then checks the
// results in three places: the register row with key 1, the upload queue and the requests the fake
// server accepted. The helpers split the work: some open and fill the form, some write and read
// the row directly, and one decodes a queued request. The base fixture comes up before the two
// storage classes are initialised, and they are released in reverse order before it goes down.
class RegisterVCTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    SQLStatement::classInit();
    ActivityType::classInit();
  }
  void TearDown() override {
    ActivityType::classRelease();
    SQLStatement::classRelease();
    TransferTest::TearDown();
  }
  // The assignments go into the SQL as they are, so a text value brings its own single quotes and
  // must not contain one.
  static void setRegister(const std::string& assignments) {
    SQLStatement::executeWithSQL(("UPDATE register SET " + assignments + " WHERE key=1").c_str());
  }
  // The column name is spliced in because a bound parameter can stand for a value, not for a
  // column.
  static std::string text(const char* column) {
    SQLStatement stmt((std::string("SELECT ") + column + " FROM register WHERE key=1").c_str());
    stmt.step();
    return stmt.columnNSString();
  }
  // The form on screen, its fields typed in as a user would.
  std::shared_ptr<RegisterVC> openForm() {
    auto vc = std::make_shared<RegisterVC>();
    vc->view();
    vc->viewWillAppear(false);
    return vc;
  }
  // Tags count from 1, so the field of row 2 has tag 3. A failed ASSERT here leaves only this
  // helper; the calling test runs on.
  static void typeField(RegisterVC* vc, int row, const std::string& value) {
    auto cell = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    ASSERT_NE(cell, nullptr);
    auto* field = dynamic_cast<ui::TextField*>(cell->contentView()->viewWithTag(row + 1));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(vc->textFieldShouldBeginEditing(field), true);
    field->setText(value);
    // The end-of-editing call comes after the text is set, so the form finds the new value in the
    // field when it is told.
    vc->textFieldDidEndEditing(field);
  }
  // The queued register request's query, split and decoded.
  static std::map<std::string, std::string> queuedQuery(std::string* raw = nullptr) {
    // With no register request queued the map stays empty and raw is untouched; with several,
    // later values replace earlier ones under the same key.
    std::map<std::string, std::string> fields;
    for (const std::string& name : queue()) {
      auto keys = UploadFile::loadUploadFile(name);
      if (keys["Input"] != "register") continue;
      const std::string params = keys["Params"];
      if (raw) *raw = params;
      std::size_t start = 0;
      // Each pass takes the text up to the next '&' or the end. For "a=1&b=2", 7 characters long,
      // the pairs start at 0 and 4, then start becomes 8 and the loop ends.
      while (start <= params.size()) {
        std::size_t amp = params.find('&', start);
        if (amp == std::string::npos) amp = params.size();
        const std::string pair = params.substr(start, amp - start);
        const std::size_t eq = pair.find('=');
        // A value that cannot be decoded shows up as "?bad?" instead of passing for an empty one.
        // Without an '=', npos + 1 wraps to 0 and the whole pair becomes both key and value.
        fields[pair.substr(0, eq)] = ns::stringByReplacingPercentEscapes(pair.substr(eq + 1)).value_or("?bad?");
        start = amp + 1;
      }
    }
    return fields;
  }
};

TEST_F(RegisterVCTest, AddressesAreCheckedForAnAtAndADotAfterIt) {
  const struct {
    const char* addr;
    bool valid;
  } cases[] = {
      {"ann@example.com", true},
      {"ann.lee@mail.example.com", true},
      {"annexample.com", false},
      {"ann@example", false},
      {"ann.lee@example", false},
      {"a.b.c@d", false},
      {"@.", true},
      {"", false},
  };
  // Only a dot after the '@' counts: "ann.lee@example" fails although it has one before it, while
  // "@." passes because nothing is required around the two signs.
  for (const auto& c : cases) EXPECT_EQ(RegisterVC::isValidEmailAddr(c.addr), c.valid) << c.addr;
}

TEST_F(RegisterVCTest, SendRefusesIncompleteFormsAndQueuesAnEscapedRequest) {
  auto vc = openForm();
  EXPECT_TRUE(vc->inRegisterEditMode());  // no address yet
  typeField(vc.get(), 0, "ann+run@example.com");
  typeField(vc.get(), 1, "Ann & Bob");
  // The last name is still empty, so this send must stop at the empty-field alert, leaving both
  // the queue and the stored address as they were.
  vc->send();
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("RegisterEmptyFieldTitle"));
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_TRUE(queue().empty());
  EXPECT_EQ(text("emailAddr"), "");

  typeField(vc.get(), 2, "Zoë=1#x?y");
  typeField(vc.get(), 0, "ann.run@example");
  vc->send();
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("RegisterBadEmailTitle"));
  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_TRUE(queue().empty());

  typeField(vc.get(), 0, "ann+run@example.com");
  // Written after the form was opened, so the old address reaches the request only if send works
  // from the row as it is now. Sending also takes status from 1 back to 0 until the server
  // confirms the new address.
  setRegister("status=1, regEmailAddr='old+1@example.com'");
  vc->send();
  EXPECT_FALSE(vc->inRegisterEditMode());
  EXPECT_EQ(text("status"), "0");
  EXPECT_EQ(text("emailAddr"), "ann+run@example.com");
  EXPECT_EQ(text("lastName"), "Zoë=1#x?y");
  std::string raw;
  auto fields = queuedQuery(&raw);
  EXPECT_EQ(raw,
            "email-addr=ann%2Brun%40example.com&first-name=Ann%20%26%20Bob&last-name=Zo%C3%AB%3D1%23x%3Fy"
            "&receive-news=1&reg-email-addr=old%2B1%40example.com");
  // An '&' left bare in "Ann & Bob" would split that value and add a sixth field.
  EXPECT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields["first-name"], "Ann & Bob");

  // The queue delivers it; the server's "OK" confirms the address.
  ASSERT_TRUE(drive());
  // Without this flag the checks in the loop would pass unnoticed if no registration had arrived
  // at all.
  bool delivered = false;
  for (const auto& a : fake.accepted())
    if (a.path == "/register-2/") {
      delivered = true;
      EXPECT_EQ(a.fields.at("email-addr"), "ann+run@example.com");
      EXPECT_EQ(a.fields.at("first-name"), "Ann & Bob");
      EXPECT_EQ(a.fields.at("last-name"), "Zoë=1#x?y");
      EXPECT_EQ(a.fields.at("reg-email-addr"), "old+1@example.com");
      EXPECT_EQ(a.fields.count("Bob"), 0u);
    }
  EXPECT_TRUE(delivered);
  EXPECT_EQ(text("status"), "1");
  EXPECT_EQ(text("regEmailAddr"), "ann+run@example.com");

  // With an address the form opens out of edit mode, with the support upload section.
  auto again = openForm();
  EXPECT_FALSE(again->inRegisterEditMode());
  EXPECT_EQ(again->tableView()->numberOfSections(), 2);
}

// Whatever each field holds, the query has its five parameters and the server reads every value back as
// it was typed: the confirmed address as much as the ones on the form.
TEST_F(RegisterVCTest, EveryFieldOfTheQueryIsEscaped) {
  const std::string texts[] = {
      "ann&receive-news=0@example.com",
      "a=b&c=d@example.com",
      "ann+run@example.com",
      "100%25@example.com",
      "a#b?c/d;e@example.com",
      "Ann Lee",
      "Zo\xC3\xAB",
      "Ann\r\nBcc: x",
      "\t",
      "",
  };
  const char* keys[] = {"email-addr", "first-name", "last-name", "reg-email-addr"};
  for (const std::string& text : texts) {
    for (int field = 0; field < 4; ++field) {
      SCOPED_TRACE(std::string(keys[field]) + ": " + text);
      std::string values[4] = {"ann@example.com", "Ann", "Lee", "old@example.com"};
      // One field at a time takes the awkward text while the other three keep plain values, so a
      // failure points at a single field: 10 texts in 4 fields make 40 queries.
      values[field] = text;
      const std::string query = RegisterVC::registrationQuery(values[0], values[1], values[2], false, values[3]);
      std::map<std::string, std::string> decoded;
      int pairs = 0;
      // Pairs are counted apart from the map, where a repeated key would collapse: a second
      // receive-news slipped in by the first text would leave five keys but six pairs.
      for (std::size_t start = 0; start <= query.size(); ++pairs) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(start, amp - start);
        const std::size_t eq = pair.find('=');
        ASSERT_NE(eq, std::string::npos) << pair;
        decoded[pair.substr(0, eq)] = ns::stringByReplacingPercentEscapes(pair.substr(eq + 1)).value_or("?bad?");
        start = amp + 1;
      }
      EXPECT_EQ(pairs, 5);
      EXPECT_EQ(decoded["receive-news"], "0");
      for (int i = 0; i < 4; ++i) EXPECT_EQ(decoded[keys[i]], values[i]) << keys[i];
      // Bytes from 0x80 up fail too, whether char is signed (negative, so not above the space) or
      // unsigned (not below 0x7F).
      for (char c : query) EXPECT_TRUE(c > ' ' && c < 0x7F && c != '+' && c != '#' && c != '?') << query;
    }
  }
}

TEST_F(RegisterVCTest, SenderAndRunDoneAddresses) {
  const struct {
    const char *first, *last, *addr;
    std::optional<std::string> full;
  } cases[] = {
      {"Ann", "Lee", "ann@example.com", "Ann Lee <ann@example.com>"},
      {"Ann", "", "ann@example.com", "Ann <ann@example.com>"},
      {"", "Lee", "ann@example.com", "Lee <ann@example.com>"},
      {"", "", "ann@example.com", "ann@example.com"},
      {"Ann", "Lee", "", std::nullopt},
      // A name that is more than plain words is quoted or encoded: the sender is one address, whatever it
      // holds.
      {"Loop: evil@example.net", "", "ann@example.com", "\"Loop: evil@example.net\" <ann@example.com>"},
      {"Ann \"Wheels\"", "Lee, Jr.", "ann@example.com", "\"Ann \\\"Wheels\\\" Lee, Jr.\" <ann@example.com>"},
      {"Ann;\r\nBcc: x@example.com", "", "ann@example.com", "\"Ann; Bcc: x@example.com\" <ann@example.com>"},
      {"J\xC3\xBCrgen", "", "j\xC3\xBCrgen@ex\xC3\xA4mple.de",
       "=?UTF-8?B?SsO8cmdlbg==?= <j\xC3\xBCrgen@ex\xC3\xA4mple.de>"},
      {"=?UTF-8?B?ZXZpbA==?=", "", "ann@example.com", "=?UTF-8?B?PT9VVEYtOD9CP1pYWnBiQT09Pz0=?= <ann@example.com>"},
      {"", "", "ann lee@example.com", "\"ann lee\"@example.com"},
  };
  for (const auto& c : cases) {
    // The values are bound, not spliced as in setRegister, because these names contain quotes and
    // line breaks.
    SQLStatement stmt("UPDATE register SET firstName=?, lastName=?, emailAddr=? WHERE key=1");
    stmt.bindNSString(c.first);
    stmt.bindNSString(c.last);
    stmt.bindNSString(c.addr);
    stmt.step();
    EXPECT_EQ(RegisterVC::fullFromEmailAddr(), c.full) << c.first << "|" << c.last << "|" << c.addr;
  }
  const struct {
    bool everyRun, status, offline;
    const char* addr;
    bool given;
  } runDone[] = {
      {true, true, false, "ann@example.com", true},
      {true, false, false, "ann@example.com", false},
      {false, true, false, "ann@example.com", false},
      {true, true, true, "ann@example.com", false},
      {true, true, false, "", false},
  };
  // The first row meets all four conditions; each later row breaks just one of them and must give
  // no address.
  for (const auto& c : runDone) {
    SQLStatement stmt("UPDATE register SET emailEveryRun=?, status=?, emailAddr=? WHERE key=1");
    stmt.bindBOOL(c.everyRun);
    stmt.bindBOOL(c.status);
    stmt.bindNSString(c.addr);
    stmt.step();
    gAppOffline = c.offline;
    EXPECT_EQ(RegisterVC::runDoneToEmailAddr().has_value(), c.given) << c.everyRun << c.status << c.offline;
  }
  // The flag is global and would outlast this test, so it is put back whatever the last row of the
  // table holds.
  gAppOffline = false;
}

// The choices' explanations wrap beside their switches, their rows as tall as both lines of text; the other
// rows keep the standard height. The switch on screen is still the one edit mode enables.
TEST_F(RegisterVCTest, EveryRowShowsItsWholeText) {
  // An empty address opens the form in edit mode and a stored one opens it outside, so the rows
  // are measured in both states.
  for (const char* addr : {"", "anna@example.com"}) {
    SCOPED_TRACE(addr);
    setRegister(std::string("emailAddr='") + addr + "'");
    auto vc = openForm();
    // The width decides where the labels wrap, so it is fixed before any row is measured.
    vc->view()->setFrame(gfx::RectMake(0, 0, 320, 480));
    ui::TableView* table = vc->tableView().get();
    EXPECT_EQ(RowLabelsCutShort(*table), std::vector<std::string>{});
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath{0, 0}).size.height, 44);
    ui::TableViewCell* news = ShownCell(*table, ui::IndexPath{0, 4});
    ASSERT_NE(news, nullptr);
    auto* newsSwitch = dynamic_cast<ui::Switch*>(news->accessoryView().get());
    ASSERT_NE(newsSwitch, nullptr);
    // The switch was fetched before these calls, so they must act on that same object. Turning
    // editing off and then on checks both changes, whichever mode the form opened in.
    vc->setRegisterEdit(false);
    EXPECT_FALSE(newsSwitch->isEnabled());
    vc->setRegisterEdit(true);
    EXPECT_TRUE(newsSwitch->isEnabled());
  }
}

TEST_F(RegisterVCTest, SupportUploadQueuesBothFilesForTheNextLaunchAndQuits) {
  // The upload section is there only when an address is stored, so the row is filled before the
  // form opens.
  setRegister("emailAddr='ann@example.com', firstName='Ann', lastName='Lee'");
  auto vc = openForm();
  ASSERT_EQ(vc->tableView()->numberOfSections(), 2);
  vc->tableView_didSelectRowAtIndexPath(vc->tableView().get(), ui::IndexPath{1, 0});
  ASSERT_NE(topAlert(), nullptr);
  topAlert()->userClickedButtonAtIndex(1);
  ASSERT_NE(topAlert(), nullptr);
  // The first alert had a button at index 1, so a count of one shows that a different alert has
  // taken its place.
  EXPECT_EQ(topAlert()->numberOfButtons(), 1);
  EXPECT_EQ(queue().size(), 2u);
  for (const std::string& name : queue()) EXPECT_EQ(UploadFile::loadUploadFile(name)["Restart"], "yes") << name;
  topAlert()->userClickedButtonAtIndex(0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
