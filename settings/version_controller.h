// VersionController: the installed version code and the one of the first start of this
// installation ("start_version", written once and kept forever), and comparisons of the
// two.
#pragma once

#include <string>

#include "platform/engine/object.h"

class VersionController : public eng::Component {
public:
    static inline int CURRENT_VERSION = 0;
    static inline bool FIRST_ENTER = false;

    void OnCreate() override;  // reads the installed version, records the start version once

    static int GetCurrentVersion();
    static std::string GetCurrentVersionName();
    static int GetStartVersion();  // 0 when missing
    static bool IsStartVersionAfterInclude(int compareVersion);
    static bool IsStartVersionBeforeExclude(int compareVersion);
    static bool IsLatestVersion();
    static void LogujZaTest();
    // Records CURRENT_VERSION as the start version when none is stored.
    static void SetVersionStarted();
};
