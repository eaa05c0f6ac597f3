// The Routes tab from outside: a home with rides filed under routes by
// `kelvo ride --route`, listed by `kelvo routes`, and a `kelvo script` that
// deletes routes and picks a route from the run tab, each write read back from
// the database.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

class RoutesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // The first ride makes the home; then two routes and a ride on the first.
    ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0 --done").status, 0);
    sqlExec(db(),
            "INSERT INTO route (routeID, name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, "
            "officialEnabled, officialDistance, officialTime, useOfficialDistance) VALUES "
            "(1, 'Dam loop', 1, 1, 1, 1, 0, 5000, 0, 1), (2, 'Canyon', 1, 1, 1, 1, 0, 0, 0, 0)");
    const Result ride = kelvo("ride --gpx " + kTrack + " --every 0 --route 1 --done");
    ASSERT_EQ(ride.status, 0) << ride.out;
  }
  std::string home() const { return dir_ + "/home"; }
  std::string db() const { return home() + "/Documents/Kelvo.db"; }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home() + " --now 2011-05-01T08:00:00Z " + args, err);
  }
  Result script(const std::string& name, const std::string& steps) {
    std::ofstream(dir_ + "/" + name) << steps;
    return kelvo("script " + dir_ + "/" + name);
  }
  ScratchDir scratch_{"kelvo-routes"};
  const std::string dir_ = scratch_.path();
};

TEST_F(RoutesCommandTest, TheListAndItsDeletions) {
  Result r = kelvo("routes", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "-1\tAll\t2\t\n")) << r.out;
  EXPECT_TRUE(has(r.out, "2\tCanyon\t0\t\n")) << r.out;
  EXPECT_TRUE(has(r.out, "1\tDam loop\t1\t3.11 mi\n")) << r.out;
  EXPECT_LT(r.out.find("Canyon"), r.out.find("Dam loop"));

  // Rows: All, Canyon, Dam loop. All is refused; Canyon goes at once; Dam loop
  // after "OK", with its ride.
  r = script("delete.script",
             "launch\n"
             "tab 3\n"
             "delete 0 0\n"
             "dump\n"
             "alert 0\n"
             "delete 0 1\n"
             "delete 0 1\n"
             "alert 1\n"
             "dump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Cannot Delete Route")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM route"), 0);
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM run WHERE routeID=1"), 0);
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM run"), 1);
  r = kelvo("routes", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(r.out.find("-1\t")), "-1\tAll\t1\t\n") << r.out;
}

// The route screen's leaderboard: the one ride, marked most recent, with the
// texts of its row (speed first while runs rank by average).
TEST_F(RoutesCommandTest, TheLeaderboard) {
  Result r = kelvo("leaderboard 1", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  const int runID = sqlInt(db(), "SELECT runID FROM run WHERE routeID=1");
  EXPECT_EQ(r.out.rfind(std::to_string(runID) + "\ticonCurrent\t0\t", 0), 0u) << r.out;
  EXPECT_TRUE(has(r.out, " mph\t")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_EQ(kelvo("leaderboard 2", Stderr::Drop).out, "");
  EXPECT_EQ(kelvo("leaderboard 9").status, 1);
  EXPECT_EQ(kelvo("leaderboard x").status, 2);
}

// The run tab's picker lists the new-route choice and the routes by name; a
// tap makes the route the selected one for the next ride and closes it.
TEST_F(RoutesCommandTest, TheRunTabsPickerSelectsARoute) {
  const Result r = script("pick.script",
                          "launch\n"
                          "tab 0\n"
                          "tap \"ROUTE\"\n"
                          "dump\n"
                          "row 0 1\n"
                          "dump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t dump = r.out.find("> dump");
  ASSERT_NE(dump, std::string::npos) << r.out;
  const std::string picker = r.out.substr(r.out.find("UITableView", dump));
  const std::size_t newRoute = picker.find("text=\"New Route\""), canyon = picker.find("text=\"Canyon\"", newRoute),
                    dam = picker.find("text=\"Dam loop\"", newRoute);
  ASSERT_NE(newRoute, std::string::npos) << picker;
  EXPECT_LT(newRoute, canyon);
  EXPECT_LT(canyon, dam);
  EXPECT_EQ(sqlInt(db(), "SELECT selectedRouteID FROM kelvo WHERE key=1"), 2);
  // Closed: the last dump shows the run screen again, not the picker's rows.
  const std::string after = r.out.substr(r.out.rfind("> dump"));
  EXPECT_FALSE(has(after, "text=\"New Route\"")) << after;
}

// The all-routes export, by mail: offline it does not start; without mail the
// alert says so; an attached CSV and a linked upload each end in an outbox file
// (read back by Python's email package) and the link's file is queued; a failed
// send shows its alert.
TEST_F(RoutesCommandTest, TheAllRoutesExportByMail) {
  const std::string open = "launch\ntab 3\nrow 0 0\n";
  sqlExec(db(), "UPDATE settings SET appOffline=1 WHERE key=1");
  Result r = script("offline.script", open + "row 1 0\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "CSV File Attachment")) << r.out;
  sqlExec(db(), "UPDATE settings SET appOffline=0 WHERE key=1");
  r = script("nomail.script", open + "mail can-send 0\nrow 1 0\nalert 0\nwait 1s\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Cannot Send E-mail")) << r.out;
  // Cancel on the sheet changes nothing.
  r = script("mail.script", open + "row 1 0\nalert 2\nrow 1 0\nalert 0\nwait 1s\nrow 1 0\nalert 1\nwait 1s\n" +
                                "mail result 3\nrow 1 0\nalert 0\nwait 1s\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "E-mail Not Sent")) << r.out;
  EXPECT_TRUE(has(r.out, "The e-mail could not be sent: ")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(home() + "/Outbox/0003.eml"));

  const std::string read =
      runShell("python3 - " + home() + "/Outbox/0001.eml " + home() +
               "/Outbox/0002.eml <<'EOF'\n"
               "import sys, email, email.policy\n"
               "for path in sys.argv[1:]:\n"
               "    m = email.message_from_binary_file(open(path, 'rb'), policy=email.policy.default)\n"
               "    print('subject=' + str(m['subject']))\n"
               "    for p in m.iter_parts():\n"
               "        print('file=%s' % p.get_filename() if p.get_filename() else 'body=%r' % p.get_content())\n"
               "        if p.get_filename(): print('csv=%r' % p.get_payload(decode=True).decode())\n"
               "EOF")
          .out;
  EXPECT_TRUE(has(read, "subject=Pedaltrace Route All\nbody='\\nhttp://")) << read;
  EXPECT_TRUE(has(read, "file=Pedaltrace-Route-All.csv\ncsv='Route,Activity,")) << read;
  EXPECT_TRUE(has(read, "\"Dam loop\",\"Cycle\"")) << read;
  const std::size_t second = read.find("subject=", read.find("subject=") + 1);
  ASSERT_NE(second, std::string::npos) << read;
  EXPECT_TRUE(has(read.substr(second), "body='CSV file: http")) << read;
  EXPECT_TRUE(has(read.substr(second), "Pedaltrace-Route-All.csv")) << read;
  EXPECT_FALSE(has(read.substr(second), "file=")) << read;
  // The linked file waits in the upload queue.
  bool queued = false;
  for (const auto& entry : std::filesystem::directory_iterator(home() + "/Documents"))
    if (entry.path().extension() == ".upload2" && has(readAll(entry.path()), "Pedaltrace-Route-All.csv")) queued = true;
  EXPECT_TRUE(queued);
}

// The switches of the route settings screen, in the three editions: each row holds one, it shows what the
// row's value is, and what Save stores is what was shown, for a new route and for an edited one. A visit to
// a picker between the flips reloads the table, which must not add a second switch to a row.
TEST_F(RoutesCommandTest, TheRouteSettingsSwitchesStoreWhatTheyShow) {
  // The switch states of every row the dumps showed, by the switch's tag (its value): "1" for one switch
  // that is on, "10" for two in one row, the first on.
  auto shown = [](const std::string& out) {
    std::map<int, std::string> rows;
    for (std::size_t dump = out.find("> dump"); dump != std::string::npos; dump = out.find("> dump", dump + 1)) {
      const std::string text = out.substr(dump, out.find("\n> ", dump + 1) - dump);
      for (std::size_t cell = text.find("UITableViewCell"); cell != std::string::npos;) {
        const std::size_t next = text.find("UITableViewCell", cell + 1);
        const std::string lines = text.substr(cell, next == std::string::npos ? std::string::npos : next - cell);
        std::string states;
        int tag = 0;
        for (const std::string& line : kelvo::e2e::lines(lines)) {
          if (!has(line, "UISwitch")) continue;
          if (states.empty() && has(line, "tag=")) tag = std::stoi(line.substr(line.find("tag=") + 4));
          states += has(line, " on") ? "1" : "0";
        }
        if (!states.empty()) rows[tag] = states;
        cell = next;
      }
    }
    return rows;
  };
  // The six stored values in the order of the tags, as digits.
  auto stored = [&](const std::string& name) {
    const std::string sql =
        "SELECT CAST(bmwEnabled || competitorsEnabled || showMapIcons || showGraphsIcons || officialEnabled || "
        "useOfficialDistance AS INTEGER) FROM route WHERE name='" +
        name + "'";
    return sqlInt(db(), sql.c_str());
  };
  using Rows = std::map<int, std::string>;
  for (const char* edition : {"Pedaltrace", "Stridelo", "Amblewise"}) {
    SCOPED_TRACE(edition);
    const std::string flags = std::string("--edition ") + edition + " script " + dir_ + "/";
    // A new route (every switch on but the last): each flipped once, the distance picker visited half way.
    std::ofstream(dir_ + "/new.script") << "launch\ntab 3\ntap Add/Edit\nrow 0 0\ntype Hill\n"
                                           "switch 1 0\nswitch 1 1\nswitch 1 2\nrow 2 1\nback\nswitch 1 3\ndump\n"
                                           "switch 2 0\nswitch 2 3\ndump\ntap Save\n";
    Result r = kelvo(flags + "new.script");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(shown(r.out), (Rows{{0, "0"}, {1, "0"}, {2, "0"}, {3, "0"}, {4, "0"}, {5, "1"}})) << r.out;
    EXPECT_EQ(stored("Hill"), 1) << "0 0 0 0 0 1";
    // The edited route (Dam loop: on, on, on, on, off, on): two flips with a reload between them.
    std::ofstream(dir_ + "/edit.script")
        << "launch\ntab 3\nrow 0 2\nrow 0 0\nswitch 1 1\nrow 2 2\nback\ndump\nswitch 2 0\ndump\n"
           "tap Save\n";
    r = kelvo(flags + "edit.script");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(shown(r.out), (Rows{{0, "1"}, {1, "0"}, {2, "1"}, {3, "1"}, {4, "1"}})) << r.out;
    EXPECT_EQ(stored("Dam loop"), 101111);
    sqlExec(db(),
            "DELETE FROM route WHERE name='Hill'; "
            "UPDATE route SET competitorsEnabled=1, officialEnabled=0 WHERE name='Dam loop'");
  }
}

}  // namespace KELVO_FILE_NS
