// Version tracking: the start version is recorded once and survives updates.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs.h"
#include "settings/version_controller.h"
#include "tests/support/fake_device.h"
#include "tests/support/log_expectations.h"

namespace {

// Each test starts from an emptied preference store and a newly installed fake device. Run stands
// for one launch: it clears the controller's static fields, sets the installed version code and
// loads a scene holding the controller. The store stays open between two calls, so a second Run in
// one test acts as a later launch.
class Versions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::Prefs::Open(""));
        eng::Prefs::DeleteAll();
        device = FakeDevice::Install();
    }
    void TearDown() override { eng::Prefs::Close(); }
    // One run of the application with version code `code` installed.
    void Run(int code) {
        // These statics outlive the engine, so values left by the previous run could satisfy a
        // check if they were not cleared here.
        VersionController::CURRENT_VERSION = 0;
        VersionController::FIRST_ENTER = false;
        device->versionCode = code;
        eng::EngineConfig cfg;
        cfg.render = false;
        eng::Engine engine(cfg);
        engine.scene().CreateObject("VersionController")->AddComponent<VersionController>();
        engine.scene().Load();
    }
    FakeDevice* device = nullptr;
};

TEST_F(Versions, FirstStartThenUpdate) {
    Run(57);
    EXPECT_EQ(eng::Prefs::GetInt("start_version"), 57);
    EXPECT_EQ(VersionController::CURRENT_VERSION, 57);
    EXPECT_TRUE(VersionController::FIRST_ENTER);
    EXPECT_TRUE(VersionController::IsLatestVersion());

    Run(60);
    EXPECT_EQ(VersionController::GetStartVersion(), 57);
    EXPECT_EQ(VersionController::CURRENT_VERSION, 60);
    EXPECT_FALSE(VersionController::FIRST_ENTER);
    EXPECT_FALSE(VersionController::IsLatestVersion());
    // The first comparison is strict and the second inclusive. With a recorded 57, 57 < 58 and 57
    // >= 57 hold, while 57 < 57 and 57 >= 58 do not.
    EXPECT_TRUE(VersionController::IsStartVersionBeforeExclude(58));
    EXPECT_FALSE(VersionController::IsStartVersionBeforeExclude(57));
    EXPECT_TRUE(VersionController::IsStartVersionAfterInclude(57));
    EXPECT_FALSE(VersionController::IsStartVersionAfterInclude(58));
}

TEST_F(Versions, NoStoredStartVersion) {
    EXPECT_EQ(VersionController::GetStartVersion(), 0);
    EXPECT_TRUE(VersionController::IsStartVersionBeforeExclude(1));
    EXPECT_FALSE(VersionController::IsStartVersionAfterInclude(1));
}

TEST_F(Versions, UnreadableVersionIsRecordedAtTheNextGoodStart) {
    testsupport::ExpectError expected("VersionController: the installed version code could not be read");
    Run(0);
    // A code of 0 writes nothing, so the run with 61 still finds no stored start version and is
    // the one that counts as the first entry.
    EXPECT_FALSE(eng::Prefs::HasKey("start_version"));
    EXPECT_FALSE(VersionController::FIRST_ENTER);
    Run(61);
    EXPECT_EQ(eng::Prefs::GetInt("start_version"), 61);
    EXPECT_TRUE(VersionController::FIRST_ENTER);
}

TEST_F(Versions, NameAndTestLine) {
    device->versionName = "6.0.1";
    EXPECT_EQ(VersionController::GetCurrentVersionName(), "6.0.1");
    VersionController::LogujZaTest();
    EXPECT_TRUE(eng::Log::Contains("<color=red>LOGUJ ZA TEST</color>"));
}

}  // namespace
