// Error lines in tests. Every test program runs with a listener that fails the running
// test when it logs an error line (eng::Log::Error) that the test did not declare.
// A test whose step must log an error declares it for as long as the step runs:
//
//     testsupport::ExpectError expected("Png: truncated");
//     EXPECT_FALSE(DecodePng(bytes).ok());
//
// While `expected` lives, error lines containing "Png: truncated" are allowed; when it
// goes, the test fails unless at least one such line was logged (a line counts for every
// declaration it matches). Warnings never fail.
#pragma once

#include <string>

namespace testsupport {

class ExpectError {
public:
    explicit ExpectError(std::string part);
    ~ExpectError();
    ExpectError(const ExpectError&) = delete;
    ExpectError& operator=(const ExpectError&) = delete;

    // Error lines seen so far that contained `part`.
    int seen() const;

private:
    int id_;
    std::string part_;
};

}  // namespace testsupport
