// Device profile parsing: a full profile, defaults, and a table of mistakes that must be
// reported with their line number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/device/device.h"
#include "tests/support/temp_dir.h"

using eng::CameraSpec;
using eng::DeviceProfile;
using eng::PermissionAnswer;

namespace {

// Feeds profile texts to DeviceProfile::Parse and checks either the filled fields or the error
// message. The result is tested with ok() first, and only then is the profile or the error read.
// One large text covers the syntax, short ones cover defaults, and a table pairs each faulty text
// with the message it must cause. The last test goes through LoadFile, which works on files on
// disk and adds the file's path to the error.
TEST(DeviceProfile, FullProfile) {
    // The text mixes awkward forms on purpose: a comment after a value, a line ending in CR LF, an
    // indented line with trailing spaces, and commas and "#" inside quotes.
    const char* text =
        "# a phone with a working rear camera\n"
        "api_level = 32\n"
        "installed = com.viber.voip, com.whatsapp\n"
        "installed = com.tencent.mm\n"
        "permission android.permission.CAMERA = deny            # grant | deny | ...\n"
        "permission android.permission.READ_MEDIA_IMAGES = deny_dont_ask_again\n"
        "permission android.permission.POST_NOTIFICATIONS = grant\n"
        "network = off\r\n"
        "camera = name=\"Rear\", facing=back, sizes=1920x1080 1280x720, rotation=90\n"
        "camera = name=\"Front, #1\", facing=front, sizes=1280x720, rotation=270, tiny_frames\n"
        "camera = name=\"Broken\", facing=back, fails_to_open\n"
        "  camera = name=Webcam, source=v4l2:/dev/video0, rotation=0  \n"
        "camera = name=\"Still\", source=\"image:/tmp/a, b.png\"\n"
        "\n"
        "version_code = 57\n"
        "version_name = 0.57\n"
        "last_picture = /path/to/pic#1.png\n";
    auto r = DeviceProfile::Parse(text);
    ASSERT_TRUE(r.ok()) << r.error();
    // A reference into r, so r has to stay alive for the rest of the test.
    const DeviceProfile& p = *r;
    EXPECT_EQ(p.apiLevel, 32);
    // Repeated installed lines add up: two names from the first and one from the second.
    EXPECT_EQ(p.installedPackages,
              (std::set<std::string>{"com.viber.voip", "com.whatsapp", "com.tencent.mm"}));
    EXPECT_EQ(p.permissions.size(), 3u);
    // The "# grant | deny | ..." after the value is dropped as a comment, along with the spaces
    // before it.
    EXPECT_EQ(p.permissions.at("android.permission.CAMERA"), PermissionAnswer::Deny);
    EXPECT_EQ(p.permissions.at("android.permission.READ_MEDIA_IMAGES"),
              PermissionAnswer::DenyDontAskAgain);
    EXPECT_EQ(p.permissions.at("android.permission.POST_NOTIFICATIONS"), PermissionAnswer::Grant);
    // The optional tells "network = off" from a profile that does not mention the network. The
    // value here also ends in a carriage return, which must not become part of "off".
    ASSERT_TRUE(p.networkAvailable.has_value());
    EXPECT_FALSE(*p.networkAvailable);
    EXPECT_EQ(p.versionCode, 57);
    EXPECT_EQ(p.versionName, "0.57");
    // A "#" directly after other characters belongs to the value; the one cut off in the CAMERA
    // line had a space before it.
    EXPECT_EQ(p.lastPicture, "/path/to/pic#1.png");

    ASSERT_TRUE(p.cameras.has_value());
    const auto& c = *p.cameras;
    // The camera marked fails_to_open is counted too: it is listed like the others and only
    // carries a flag.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].name, "Rear");
    EXPECT_FALSE(c[0].frontFacing);
    // Sizes are separated by spaces, because commas already separate the attributes, and they keep
    // their written order.
    EXPECT_EQ(c[0].sizes, (std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}}));
    EXPECT_EQ(c[0].rotation, 90);
    // The line for this camera gives no source, so this is the default.
    EXPECT_EQ(c[0].source, "synthetic");
    EXPECT_FALSE(c[0].tinyFrames);
    // Inside quotes a comma does not end the attribute and "#" does not start a comment, even
    // after a space.
    EXPECT_EQ(c[1].name, "Front, #1");
    EXPECT_TRUE(c[1].frontFacing);
    EXPECT_EQ(c[1].rotation, 270);
    // tiny_frames is written without "=value"; its presence alone sets the flag.
    EXPECT_TRUE(c[1].tinyFrames);
    EXPECT_TRUE(c[2].failsToOpen);
    EXPECT_FALSE(c[1].failsToOpen);
    // A name without special characters needs no quotes.
    EXPECT_EQ(c[3].name, "Webcam");
    EXPECT_EQ(c[3].source, "v4l2:/dev/video0");
    EXPECT_EQ(c[3].rotation, 0);
    // The quotes are removed while the comma and the space inside them stay, so such a path has to
    // be quoted.
    EXPECT_EQ(c[4].source, "image:/tmp/a, b.png");
}

TEST(DeviceProfile, EmptyProfileKeepsDefaults) {
    // Four ways to say nothing: an empty text, only comments and blank lines, a UTF-8 byte order
    // mark before a comment, and an installed key with an empty list. The last is accepted,
    // whereas an empty version_name is an error in the table below.
    for (const char* text : {"", "# nothing\n\n   \n", "\xEF\xBB\xBF# bom\n", "installed =\n"}) {
        auto r = DeviceProfile::Parse(text);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->apiLevel, 33);
        EXPECT_TRUE(r->installedPackages.empty());
        EXPECT_TRUE(r->permissions.empty());
        // Network and cameras stay without a value instead of getting a default, so a caller can
        // see that the profile left them open.
        EXPECT_FALSE(r->networkAvailable.has_value());
        EXPECT_FALSE(r->cameras.has_value());
        // 0 means that no version was given; the parser asks for a positive number when the key is
        // present.
        EXPECT_EQ(r->versionCode, 0);
        EXPECT_EQ(r->versionName, "");
        EXPECT_EQ(r->lastPicture, "");
    }
}

// A faulty profile text and a piece of the message it must cause. The piece is searched for, not
// compared whole, so a message may go on after it.
struct BadCase {
    const char* text;
    // Rows that expect a line number spell out the "line N: " prefix themselves.
    const char* expected;  // part of the error after "line N: "
};

TEST(DeviceProfile, MistakesNameTheLine) {
    const BadCase cases[] = {
        {"api_level = 32\ncolour = red\n", "line 2: unknown key \"colour\""},
        {"# c\n\napi_level 32\n", "line 3: expected \"key = value\""},
        {"api_level = abc\n", "line 1: api_level must be a whole number"},
        {"api_level = 33x\n", "line 1: api_level must be a whole number"},
        {"api_level = 0\n", "line 1: api_level must be a whole number"},
        {"api_level = 30\napi_level = 31\n", "line 2: api_level given twice (first on line 1)"},
        {"network = maybe\n", "line 1: network must be on or off"},
        {"network_on_after = soon\n", "line 1: network_on_after must be seconds"},
        {"network_on_after = -1\n", "line 1: network_on_after must be seconds"},
        {"network = off\nnetwork_on_after = 2\n", "network and network_on_after cannot both be given"},
        {"clock = 2026-03-01\n", "line 1: clock must be a local date and time"},
        {"first_start_questions = yes\n", "line 1: first_start_questions must be on or off"},
        {"clock = 2026-02-30 10:00:00\n", "line 1: clock is not a date and time"},
        {"clock = 2026-03-01 25:00:00\n", "line 1: clock must be a local date and time"},
        {"\n\n\n\npermission android.permission.CAMERA = allow\n",
         "line 5: permission answer must be grant, deny or deny_dont_ask_again"},
        {"permission = grant\n", "line 1: permission needs a name"},
        {"permission bad name! = grant\n", "line 1: bad permission name"},
        {"permission a.B = grant\npermission a.B = deny\n",
         "line 2: permission a.B given twice (first on line 1)"},
        {"installed = com.whatsapp,, com.viber.voip\n", "line 1: bad package name \"\""},
        {"installed = com.what app\n", "line 1: bad package name \"com.what app\""},
        {"camera = facing=back\n", "line 1: camera without a name"},
        {"camera = name=\"A\", facing=sideways\n", "line 1: camera facing must be front or back"},
        {"camera = name=\"A\", sizes=1920*1080\n", "line 1: camera size \"1920*1080\" is not WIDTHxHEIGHT"},
        {"camera = name=\"A\", sizes=\n", "line 1: camera sizes list is empty"},
        {"camera = name=\"A\", rotation=45\n", "line 1: camera rotation must be 0, 90, 180 or 270"},
        {"camera = name=\"A\", source=usb\n", "line 1: camera source must be synthetic"},
        {"camera = name=\"A\", zoom\n", "line 1: unknown camera attribute \"zoom\""},
        {"camera = name=\"A\", lens=wide\n", "line 1: unknown camera attribute \"lens\""},
        {"camera = name=\"A\",, facing=back\n", "line 1: empty camera attribute"},
        {"camera = name=\"A\", rotation=0, rotation=90\n", "line 1: camera attribute \"rotation\" given twice"},
        {"camera = name=\"A\"\ncamera = name=\"A\"\n", "line 2: camera \"A\" given twice"},
        {"camera = name=\"A, facing=back\n", "line 1: unterminated quote"},
        {"version_code = -3\n", "line 1: version_code must be a positive whole number"},
        {"version_name =\n", "line 1: version_name is empty"},
        {"last_picture = \"/a\"b\n", "line 1: text after the closing quote"},
        {"= 5\n", "line 1: missing key"},
    };
    for (const BadCase& c : cases) {
        auto r = DeviceProfile::Parse(c.text);
        // An accepted text ends the whole test, since there is no error to read; a wrong message
        // below only marks a failure and lets the remaining rows run.
        ASSERT_FALSE(r.ok()) << "accepted: " << c.text;
        EXPECT_NE(r.error().find(c.expected), std::string::npos)
            << "text: " << c.text << "\nerror: " << r.error();
    }
}

TEST(DeviceProfile, LoadFileNamesTheFile) {
    testsupport::TempDir folder("profile");
    // With an empty folder path the files below would be written to the current directory.
    ASSERT_FALSE(folder.path().empty());
    std::filesystem::path dir = folder.path();
    std::string good = (dir / "good.profile").string(), bad = (dir / "bad.profile").string();
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // LoadFile reads it.
    std::ofstream(good) << "api_level = 30\nnetwork = on\n";
    std::ofstream(bad) << "api_level = 30\nnetwork = sometimes\n";

    auto g = eng::DeviceProfile::LoadFile(good);
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->apiLevel, 30);
    // value_or(false) makes an unset network fail the check just as "off" would.
    EXPECT_TRUE(g->networkAvailable.value_or(false));

    auto b = eng::DeviceProfile::LoadFile(bad);
    ASSERT_FALSE(b.ok());
    // Parse sees only text and can name no file, so LoadFile has to add the path while keeping the
    // line number checked next.
    EXPECT_NE(b.error().find(bad), std::string::npos) << b.error();
    EXPECT_NE(b.error().find("line 2"), std::string::npos) << b.error();

    // A file that does not exist is an error, not an empty profile with defaults.
    auto m = eng::DeviceProfile::LoadFile((dir / "missing.profile").string());
    EXPECT_FALSE(m.ok());
}

}  // namespace
