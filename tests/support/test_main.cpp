// The main function of every test program: GoogleTest with the error-line listener of
// tests/support/log_expectations.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/support/log_expectations.h"

namespace testsupport {
namespace {

// Ties the program's error log to the test results: an error line logged during a test fails that
// test unless an ExpectError object has declared part of its text, and an ExpectError that no line
// matched fails it too. The log observer, the GoogleTest listener and the ExpectError objects meet
// in one ErrorWatch and take its mutex for each access. The listener opens the watch when a test
// starts, then closes and empties it when the test ends, so lines logged between tests are
// ignored.
struct Expectation {
    int id;
    std::string part;
    int seen = 0;
};

struct ErrorWatch {
    std::mutex mu;
    bool inTest = false;
    int nextId = 1;
    std::vector<Expectation> expected;
};

ErrorWatch& Watch() {
    static ErrorWatch* w = new ErrorWatch();  // never destroyed: threads may log during exit
    return *w;
}

void OnLogLine(eng::LogLevel level, std::string_view line) {
    if (level != eng::LogLevel::Error) return;
    ErrorWatch& w = Watch();
    std::lock_guard lock(w.mu);
    if (!w.inTest) return;
    bool declared = false;
    // The loop runs on after a match, so one line counts for each expectation whose text it
    // contains.
    for (Expectation& e : w.expected) {
        if (line.find(e.part) != std::string_view::npos) {
            ++e.seen;
            declared = true;
        }
    }
    if (!declared)
        ADD_FAILURE() << "unexpected error line: " << line
                      << "\n(declare it with testsupport::ExpectError if the test means it)";
}

class ErrorLineListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::lock_guard lock(Watch().mu);
        Watch().inTest = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(Watch().mu);
        Watch().inTest = false;
        Watch().expected.clear();
    }
};

}  // namespace

ExpectError::ExpectError(std::string part) : part_(std::move(part)) {
    ErrorWatch& w = Watch();
    std::lock_guard lock(w.mu);
    // Lookups go by id and not by text, so two expectations with the same text keep separate
    // counts.
    id_ = w.nextId++;
    w.expected.push_back({id_, part_});
}

int ExpectError::seen() const {
    ErrorWatch& w = Watch();
    std::lock_guard lock(w.mu);
    for (const Expectation& e : w.expected)
        if (e.id == id_) return e.seen;
    return 0;
}

// An ExpectError has to end before its test does: once OnTestEnd has emptied the list, the count
// stays 0 here and a failure is reported even if the line came.
ExpectError::~ExpectError() {
    int seenCount = 0;
    {
        ErrorWatch& w = Watch();
        std::lock_guard lock(w.mu);
        auto it = std::find_if(w.expected.begin(), w.expected.end(), [&](const Expectation& e) { return e.id == id_; });
        if (it != w.expected.end()) {
            seenCount = it->seen;
            w.expected.erase(it);
        }
    }
    if (seenCount == 0) ADD_FAILURE() << "expected an error line containing \"" << part_ << "\"; none was logged";
}

}  // namespace testsupport

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ErrorLineListener);
    eng::Log::SetObserver(testsupport::OnLogLine);
    return RUN_ALL_TESTS();
}
