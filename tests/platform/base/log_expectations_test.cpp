// The error-line listener of every test program: an error line nobody declared fails the
// test, a declared one passes, and a declared one that never comes fails too.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "tests/support/log_expectations.h"

namespace {

TEST(ErrorLines, AnUndeclaredErrorFailsTheTestAndWarningsDoNot) {
    EXPECT_NONFATAL_FAILURE(eng::Log::Error("Probe: something broke"), "unexpected error line: Probe: something broke");
    eng::Log::Warning("Probe: only a warning");
    eng::Log::Info("Probe: only news");
}

TEST(ErrorLines, ADeclaredErrorPassesWhileTheDeclarationLives) {
    {
        testsupport::ExpectError expected("disk full");
        eng::Log::Error("Files: cannot write a.png: disk full");
        eng::Log::Error("Files: cannot write b.png: disk full");
        EXPECT_EQ(expected.seen(), 2);
    }
    EXPECT_NONFATAL_FAILURE(eng::Log::Error("Files: cannot write c.png: disk full"), "unexpected error line");
}

TEST(ErrorLines, ADeclaredErrorThatNeverComesFails) {
    EXPECT_NONFATAL_FAILURE({ testsupport::ExpectError expected("never logged"); },
                            "expected an error line containing \"never logged\"");
}

}  // namespace
