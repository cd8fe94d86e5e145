// The built-in demo script.
#include "app/demo.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/files/files.h"
#include "platform/frontend/headless.h"

std::string MakeDemoDataDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both fall back to /tmp; otherwise an empty value would put
    // the folder at the root of the file system.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-demo-XXXXXX";
    // mkdtemp replaces the six X's inside the string's own buffer, so on success the same variable
    // already holds the real path. That is why it is not const.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

std::string DemoAlbumDir(const std::string& dataDir) { return dataDir + "/demo-album"; }

// Returns 2 if the script does not parse, before any frame runs; otherwise the headless run's own
// status. The picture counts and the screenshot line are only printed: finding none does not
// change the result.
int RunDemo(eng::Engine& engine, const std::string& dataDir) {
    std::printf("velmora demo: data folder %s, album %s\n", dataDir.c_str(), DemoAlbumDir(dataDir).c_str());
    const std::string shot = dataDir + "/demo-screenshot.png";
    const std::string text =
        "wait 1\n"
        "tap @dugme_camera\n"
        "wait 2\n"
        "tap @dugme_flashlight\n"
        "wait 1.5\n"
        "tap @screenshot_dugme\n"
        "wait 2.5\n"
        "screenshot " + shot + "\n"
        "wait 0.5\n";
    auto script = eng::ParseScript(text);
    if (!script) return 2;
    eng::HeadlessOptions ho;
    ho.lenient = true;
    const int status = eng::RunHeadless(engine, script.value(), ho);
    const std::string pictures = dataDir + "/Velmora";
    int count = 0;
    // Only file names containing "Photo0" are counted, so other files in the folder do not raise
    // the number.
    for (const auto& f : eng::Files::ListFiles(pictures))
        if (eng::Files::FileName(f).find("Photo0") != std::string::npos) ++count;
    std::printf("velmora demo: %d picture(s) in %s\n", count, pictures.c_str());
    int copies = 0;
    for (const auto& f : eng::Files::ListFiles(DemoAlbumDir(dataDir) + "/Velmora"))
        if (eng::Files::FileName(f).find("Photo0") != std::string::npos) ++copies;
    std::printf("velmora demo: %d picture(s) in the album %s/Velmora\n", copies, DemoAlbumDir(dataDir).c_str());
    if (eng::Files::FileExists(shot)) std::printf("velmora demo: screenshot at %s\n", shot.c_str());
    return status;
}
