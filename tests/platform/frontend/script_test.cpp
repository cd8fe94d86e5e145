// The headless script language: comments after a command, quoted arguments, finger
// numbers in range, and error messages that quote only the start of a long line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontend/headless.h"

namespace {

TEST(Script, CommentsAfterACommandAreIgnored) {
    auto s = eng::ParseScript("# a whole-line comment\n"
                              "tap 10 20   # the first button\n"
                              "wait 0.5 #no space needed after it\n"
                              "screenshot /tmp/shot#1.png # a '#' inside a word is part of it\n"
                              "quit#not a comment start, so an error\n");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("script line 5: unknown command \"quit#not\""), std::string::npos) << s.error();

    // Without the bad line the three commands parse. Their args hold neither the command's own
    // name nor the comment, whether or not a blank follows the '#'.
    s = eng::ParseScript("tap 10 20   # the first button\nwait 0.5 #x\nscreenshot /tmp/shot#1.png # y\n");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_EQ(s->size(), 3u);
    EXPECT_EQ((*s)[0].args, (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ((*s)[1].args, std::vector<std::string>{"0.5"});
    EXPECT_EQ((*s)[2].args, std::vector<std::string>{"/tmp/shot#1.png"});
}

// A quoted argument keeps blanks and '#'; \" and \\ stand for a quote and a backslash;
// a callback's argument stays the rest of the line as written.
TEST(Script, QuotedArguments) {
    struct Case {
        const char* line;
        std::vector<std::string> args;  // empty with an error
        const char* error;
    };
    // The raw strings show the script text as it is written, while the expected arguments are
    // ordinary literals: two backslashes in the script's C:\\dir must come out as one. The
    // callback line is cut at its blanks with the quote marks left in. The last line is quoted
    // correctly and fails only because pick gets two arguments.
    const Case cases[] = {
        {R"(pick "/home/me/My Pictures/a b.jpg")", {"/home/me/My Pictures/a b.jpg"}, ""},
        {R"(pick "/tmp/say \"hi\" #2.png"   # a comment after it)", {"/tmp/say \"hi\" #2.png"}, ""},
        {R"(pick "C:\\dir\\x.png")", {"C:\\dir\\x.png"}, ""},
        {R"(pick "a\nb")", {"a\\nb"}, ""},  // any other backslash is kept
        {R"(pick "")", {""}, ""},
        {R"(pick plain/path.png)", {"plain/path.png"}, ""},
        {R"(pick a"b.png)", {"a\"b.png"}, ""},  // a quote inside a word is part of it
        {R"(screenshot "/tmp/shot 1.png" 2)", {"/tmp/shot 1.png", "2"}, ""},
        {R"(callback IzIntentaNekeDrugeAplikacije "/a b.jpg")", {"IzIntentaNekeDrugeAplikacije", "\"/a", "b.jpg\""}, ""},
        {R"(pick "/tmp/open ended.png)", {}, "a quoted argument is not closed"},
        {R"(pick "/tmp/x\")", {}, "a quoted argument is not closed"},
        {R"(pick "/tmp/a"b)", {}, "a closing quote must end its argument"},
        {R"(pick "/tmp/a b" "/tmp/c")", {}, "pick takes PATH or cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = eng::ParseScript(std::string(c.line) + "\n");
        if (*c.error == '\0') {
            ASSERT_TRUE(s.ok()) << s.error();
            ASSERT_EQ(s->size(), 1u);
            EXPECT_EQ((*s)[0].args, c.args);
        } else {
            ASSERT_FALSE(s.ok());
            EXPECT_NE(s.error().find(std::string("script line 1: ") + c.error), std::string::npos) << s.error();
        }
    }
}

TEST(Script, FingerNumbersOutOfRangeAreErrors) {
    struct Case {
        const char* line;
        const char* error;  // "" = accepted
    };
    // The finger is the last number of a line, after X Y or @NAME, and the only one for release;
    // in the drag lines the 3 before it is another value. 0 and 9, the ends of the range, pass,
    // while -1 and 10 just beyond them must give an error instead of being clamped.
    const Case cases[] = {
        {"press 1 2 9", ""},
        {"press @dugme 0", ""},
        {"press 1 2 10", "finger 10 is out of range (0 to 9)"},
        {"press @dugme -1", "finger -1 is out of range (0 to 9)"},
        {"move 1 2 12", "finger 12 is out of range (0 to 9)"},
        {"release 99", "finger 99 is out of range (0 to 9)"},
        {"release 3", ""},
        {"drag 0 0 5 5 3 10", "finger 10 is out of range (0 to 9)"},
        {"drag 0 0 5 5 3 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = eng::ParseScript(std::string(c.line) + "\n");
        if (*c.error == '\0') {
            EXPECT_TRUE(s.ok()) << s.error();
        } else {
            ASSERT_FALSE(s.ok());
            EXPECT_NE(s.error().find(std::string("script line 1: ") + c.error), std::string::npos) << s.error();
        }
    }
}

TEST(Script, ErrorsQuoteAtMostTwoHundredCharactersOfTheLine) {
    const std::string line = "tap " + std::string(5000, 'x');
    auto s = eng::ParseScript("wait 1\n" + line + "\n");
    ASSERT_FALSE(s.ok());
    // The line has 5004 characters; the quote keeps "tap " and 196 of the x's, then an ellipsis.
    EXPECT_NE(s.error().find("script line 2: tap takes X Y or @NAME (\"" + line.substr(0, 200) + "…\")"),
              std::string::npos);
    // With 40 characters before the quote, 200 in it and the ellipsis with its closing marks, the
    // message is about 245 bytes long.
    EXPECT_LT(s.error().size(), 300u);
    // A short line is quoted whole.
    s = eng::ParseScript("tap 1\n");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("(\"tap 1\")"), std::string::npos) << s.error();
}

}  // namespace
