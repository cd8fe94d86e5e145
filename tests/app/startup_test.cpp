// The real executable on a first and a second start (headless, fresh data folder): the
// data and picture folders, the settings written at the first start, and what a second
// start keeps and counts.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/komunikacija.h"
#include "tests/support/run_app.h"

namespace fs = std::filesystem;

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        root_ = folder_.path();
        data_ = root_ / "data";  // does not exist yet
        script_ = root_ / "start.vms";
        std::ofstream(script_) << "# start, let a few frames pass, quit\nframes 10\nquit\n";
    }

    int RunOnce() {
        const testsupport::AppRun r = testsupport::RunVelmora(
            {"--headless", "--camera", "synthetic", "--screen", "540x960", "--log-level", "error", "--data-dir",
             data_.string(), "--script", script_.string()});
        output_ = r.output;
        return r.status;
    }

    // Every stored value as text.
    std::map<std::string, std::string> Prefs() const {
        std::map<std::string, std::string> out;
        sqlite3* db = nullptr;
        const std::string file = (data_ / "prefs.sqlite").string();
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            ADD_FAILURE() << "cannot open " << file;
            return out;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select key, value from prefs", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* v = sqlite3_column_text(st, 1);
                out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                    v ? reinterpret_cast<const char*>(v) : "";
            }
        } else {
            ADD_FAILURE() << "no prefs table in " << file;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    std::string Output() const { return output_; }

    testsupport::TempDir folder_{"startup"};
    fs::path root_, data_, script_;
    std::string output_;
};

TEST_F(Startup, FirstAndSecondStart) {
    ASSERT_EQ(RunOnce(), 0) << Output();
    EXPECT_TRUE(fs::is_directory(data_));
    EXPECT_TRUE(fs::is_directory(data_ / "Velmora"));
    auto prvi = Prefs();
    EXPECT_EQ(prvi["sound_on"], "1");
    EXPECT_EQ(prvi["notifications_on"], "1");
    EXPECT_EQ(prvi["widget_on"], "0");
    EXPECT_EQ(prvi["broj_ulaza_u_app"], "1");
    EXPECT_EQ(prvi["start_version"], std::to_string(VELMORA_VERSION_CODE));
    ASSERT_EQ(prvi.count("firstTimeEnterInApp"), 1u);
    int64_t sekunde = 0;
    EXPECT_TRUE(Komunikacija::ProcitajDatum(prvi["firstTimeEnterInApp"], sekunde)) << prvi["firstTimeEnterInApp"];
    // Nothing of the picture folder is a leftover or a picture yet.
    EXPECT_TRUE(fs::is_empty(data_ / "Velmora"));

    ASSERT_EQ(RunOnce(), 0) << Output();
    auto drugi = Prefs();
    EXPECT_EQ(drugi["firstTimeEnterInApp"], prvi["firstTimeEnterInApp"]);
    EXPECT_EQ(drugi["broj_ulaza_u_app"], "2");
    EXPECT_EQ(drugi["start_version"], prvi["start_version"]);
    EXPECT_EQ(drugi["sound_on"], "1");
}

// The desktop's language reaches the catalogue once, on the first start; --language
// shows another one for a run without replacing the stored one.
TEST_F(Startup, DesktopLanguageOnTheFirstStartAndLanguageForOneRun) {
    const std::vector<std::string> args = {"--headless", "--camera", "synthetic", "--screen", "540x960", "--data-dir",
                                           data_.string(), "--script", script_.string()};
    const std::vector<std::string> tajlandski = {"LC_ALL=", "LC_MESSAGES=", "LANG=th_TH.UTF-8"};
    testsupport::AppRun r = testsupport::RunVelmora(args, tajlandski);
    ASSERT_EQ(r.status, 0) << r.output;
    auto prvi = Prefs();
    EXPECT_EQ(prvi["setovan_jezik"], "Tajlandski");
    EXPECT_EQ(prvi["setovan_indeks_jezik_a"], "10");
    EXPECT_EQ(prvi["jezik_eclipse"], "1");

    // A later start with another desktop language keeps the stored one.
    auto sa = args;
    sa.insert(sa.end(), {"--language", "de"});
    r = testsupport::RunVelmora(sa, {"LC_ALL=", "LC_MESSAGES=", "LANG=fr_FR.UTF-8"});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = testsupport::ReadFile((data_ / "velmora.log").string());
    EXPECT_NE(log.find("Jezik je : Nemacki"), std::string::npos) << log;
    auto drugi = Prefs();
    EXPECT_EQ(drugi["setovan_jezik"], "Tajlandski");
    EXPECT_EQ(drugi["setovan_indeks_jezik_a"], "10");

    sa.back() = "Klingonski";
    r = testsupport::RunVelmora(sa);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("--language: unknown language"), std::string::npos) << r.output;
}

// A start at the default level: the developer record of the steps stays in the log file
// (at its level), stderr tells the user only of what went wrong for them, and asking for
// everything shows the record too.
TEST_F(Startup, DeveloperChatterStaysInTheLogFile) {
    std::ofstream(script_) << "frames 10\ntap @dugme_camera\nwait 1\nquit\n";
    const std::string missing = (root_ / "missing.png").string();
    const std::vector<std::string> args = {"--headless", "--camera", "image:" + missing, "--screen", "540x960",
                                           "--data-dir", data_.string(), "--script", script_.string()};
    const testsupport::AppRun r = testsupport::RunVelmora(args);
    ASSERT_EQ(r.status, 0) << r.output;
    const char* chatter[] = {"[E] PROMENI JEZIK ECL - NEMA KLJUC", "[E] NotificationTag  VRACA SE ili ULAZU U IGRU",
                             "[E] NotificationTag, CancelAllNotif", "[E] NotificationTag, ScheduleNotification: "};
    const std::string log = testsupport::ReadFile((data_ / "velmora.log").string());
    for (const char* line : chatter) {
        EXPECT_EQ(r.err.find(line), std::string::npos) << line << "\n" << r.err;
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(r.err.find("NotificationTag"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[I] "), std::string::npos) << r.err;
    // The camera that cannot open is the user's problem: it is on stderr.
    EXPECT_NE(r.err.find("[E] kontrolaKamere: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

    auto all = args;
    all.insert(all.end(), {"--log-level", "info"});
    const testsupport::AppRun everything = testsupport::RunVelmora(all);
    ASSERT_EQ(everything.status, 0) << everything.output;
    EXPECT_NE(everything.err.find("[E] NotificationTag, CancelAllNotif"), std::string::npos) << everything.err;
}

}  // namespace
