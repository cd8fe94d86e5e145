// End to end under an address-space limit: paging through two 100-megapixel pictures
// with 1.5 GB must never abort the application. A picture there is no memory for is
// refused with a log line; the run goes on and ends normally.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/imaging/codec.h"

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
    std::string tmpl = (fs::temp_directory_path() / "velmora-e2e-memorija-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string koren = tmpl, podaci = koren + "/data", slike = podaci + "/Velmora";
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
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = open((koren + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        setenv("XDG_PICTURES_DIR", (koren + "/pictures").c_str(), 1);
        setenv("HOME", koren.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        rlimit lim{rlim_t(1536) << 20, rlim_t(1536) << 20};
        setrlimit(RLIMIT_AS, &lim);
        const std::string bin = std::string(VELMORA_BINARY_DIR) + "/velmora";
        execl(bin.c_str(), bin.c_str(), "--headless", "--camera", "synthetic", "--screen", "540x960", "--data-dir",
              podaci.c_str(), "--script", (koren + "/skripta.vms").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream izlaz(koren + "/out.txt");
    const std::string tekst((std::istreambuf_iterator<char>(izlaz)), {});
    std::ifstream logf(podaci + "/velmora.log");
    const std::string log((std::istreambuf_iterator<char>(logf)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << tekst;
    EXPECT_EQ(tekst.find("bad_alloc"), std::string::npos) << tekst;
    // Each large picture was either shown or refused with a line saying why.
    for (const char* ime : {"Photo0200101000000.png", "Photo0200101000001.png"}) {
        const std::string put = slike + "/" + ime;
        EXPECT_NE(log.find("Prikazuje : " + put), std::string::npos) << ime << "\n" << log;
    }
    EXPECT_NE(log.find("Velmora stopped"), std::string::npos) << log;
    std::error_code ec;
    fs::remove_all(koren, ec);
}

}  // namespace
