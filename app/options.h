// Command-line options of the velmora executable.
#pragma once

#include <string>

#include "platform/base/result.h"

struct Options {
    std::string dataDir;        // "" = the XDG default
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool headless = false;
    std::string scriptPath;
    int frames = -1;            // -1: not given
    std::string logLevel = "warning";
    std::string deviceProfile;
    std::string camera = "auto";  // auto | synthetic | v4l2 | image:PATH
    std::string assetsDir;
    std::string openPath;       // --open: a picture to show as if another program handed it over
    std::string language;       // internal language name for this run ("" = the stored one)
    int fps = 60;               // headless clock
    bool demo = false;
    bool help = false;
    bool version = false;
};

eng::Result<Options> ParseOptions(int argc, char** argv);
const char* UsageText();
