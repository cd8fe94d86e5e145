// End to end under an address-space limit: paging through two 100-megapixel pictures
// with 1.5 GB must never abort the application. A picture there is no memory for is
// refused with a log line; the run goes on and ends normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(GalleryMemory, TwoHundredMegapixelPicturesUnderALimitNeverAbort) {
    if (kSanitized) GTEST_SKIP() << "the sanitizer's own reservations do not fit an address-space limit";
    testsupport::TempDir folder("e2e-memorija");
    ASSERT_FALSE(folder.path().empty());
    const std::string koren = folder.path(), podaci = koren + "/data", slike = podaci + "/Velmora";
    fs::create_directories(slike);
    // Half-transparent, so that showing one also asks for a premultiplied copy of it.
    for (const char* ime : {"Photo0200101000000.png", "Photo0200101000001.png"}) {
        eng::Image velika(10000, 10000);
        velika.Fill(200, 40, 40, 128);
        ASSERT_TRUE(eng::WritePngFile(slike + "/" + ime, velika, eng::PngLevel::Fast));
    }
    // A capture enters the gallery on itself; paging back reaches the two large ones.
    std::ofstream(koren + "/skripta.vms") << "tap @dugme_camera\nwait 1.5\ntap @screenshot_dugme\nwait 2\n"
                                              "tap @dugme_prethodna_slika\nwait 1\n"
                                              "tap @dugme_prethodna_slika\nwait 1\n"
                                              "tap @dugme_prethodna_slika\nwait 1\nquit\n";
    testsupport::RunOptions opcije;
    opcije.env = {"XDG_PICTURES_DIR=" + koren + "/pictures", "HOME=" + koren};
    opcije.addressSpaceBytes = size_t(1536) << 20;
    const testsupport::AppRun run = testsupport::RunVelmora(
        {"--headless", "--camera", "synthetic", "--screen", "540x960", "--data-dir", podaci, "--script",
         koren + "/skripta.vms"},
        opcije);
    const std::string& tekst = run.output;
    std::ifstream logf(podaci + "/velmora.log");
    const std::string log((std::istreambuf_iterator<char>(logf)), {});
    EXPECT_EQ(run.status, 0) << "status " << run.status << "\n" << tekst;
    EXPECT_EQ(tekst.find("bad_alloc"), std::string::npos) << tekst;
    // Each large picture was either shown or refused with a line saying why.
    for (const char* ime : {"Photo0200101000000.png", "Photo0200101000001.png"}) {
        const std::string put = slike + "/" + ime;
        EXPECT_NE(log.find("Prikazuje : " + put), std::string::npos) << ime << "\n" << log;
    }
    EXPECT_NE(log.find("Velmora stopped"), std::string::npos) << log;
}

}  // namespace
