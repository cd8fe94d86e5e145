// velmora-fx end to end: the built binary on files in a fresh temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "core/effect_tables.h"
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/imaging/codec.h"
#include "platform/imaging/jpeg_writer.h"
#include "tests/platform/grading/photo_like.h"
#include "tests/support/run_app.h"

namespace {

namespace fs = std::filesystem;

// Runs the built velmora-fx program as a separate process and judges it by its exit status, its
// output text and the files it leaves. The fixture gives each test a fresh folder, Picture puts an
// input there, Tool runs a command line, and Load and MaxDiff compare decoded pixels. Expected
// pixels come from grading in this process, from a second run with other options, or from the
// input itself. Three statuses are told apart: 0 for success, 1 when a file in a batch failed, and
// 2 for a command that is refused.
const std::string kTool = std::string(VELMORA_BINARY_DIR) + "/tools/velmora-fx";

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, which then fails the caller's searches.
std::string ReadText(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// GoogleTest makes a new fixture object for each test, so tests share no files, and the folder
// goes when folder_ is destroyed.
class VelmoraFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kTool)) << kTool << " is not built";
        // With an empty path, dir_ / "photo.png" would be a relative name and the tests would
        // write into the current folder. A fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
    }

    // Runs the tool with `args`, split at spaces (the temporary paths have none).
    ToolRun Tool(const std::string& args) {
        std::vector<std::string> argv;
        std::istringstream words(args);
        // Reading word by word drops empty arguments, so Tool("") starts the program with no
        // arguments at all.
        for (std::string w; words >> w;) argv.push_back(w);
        const testsupport::AppRun run = testsupport::RunProgram(kTool, argv);
        ToolRun r;
        r.status = run.status;
        r.out = run.out;
        r.err = run.err;
        return r;
    }

    std::string Picture(const std::string& name, int w, int h, uint32_t seed) {
        const std::string path = (dir_ / name).string();
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
        // function that returns a string. Load has the same limit and hands back an empty image
        // after recording the failure.
        EXPECT_TRUE(eng::WritePngFile(path, photo_like::Make(w, h, seed)).ok());
        return path;
    }

    eng::Image Load(const std::string& path) {
        auto img = eng::LoadImageFile(path);
        EXPECT_TRUE(img.ok()) << img.error();
        return img.ok() ? img.value() : eng::Image();
    }

    testsupport::TempDir folder_{"fx-test"};
    fs::path dir_;
};

int MaxDiff(const eng::Image& a, const eng::Image& b) {
    // Two bytes differ by 255 at most, so 256 keeps pictures of different sizes from passing as
    // nearly equal.
    if (a.width != b.width || a.height != b.height) return 256;
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) d = std::max(d, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return d;
}

TEST_F(VelmoraFxTest, OneFileIsGradedWithTheEffectsTableAndItsVignette) {
    const std::string in = Picture("photo.png", 120, 90, 1);
    const std::string plain = (dir_ / "plain.png").string(), framed = (dir_ / "framed.png").string();
    // The run without the overlay comes first, so that the table can be checked exactly and the
    // overlay then judged against that result.
    ToolRun r = Tool("--effect 1 " + in + " --no-vignette -o " + plain);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Tool("--effect 1 " + in + " -o " + framed);
    ASSERT_EQ(r.status, 0) << r.err;

    // Without the overlay: exactly the built-in table on the picture.
    auto strip = eng::LoadImageFile(std::string(VELMORA_ASSETS_DIR) + "/luts/lut_01.png");
    ASSERT_TRUE(strip.ok());
    auto lut = eng::Lut3D::FromStrip(strip.value());
    ASSERT_TRUE(lut.ok());
    eng::Image expected = Load(in);
    // Grading the input here with the strip lut_01.png gives the expected bytes, which ties effect
    // number 1 to that file.
    eng::GradeImage(expected, {0, 0, expected.width, expected.height}, lut.value());
    const eng::Image got = Load(plain);
    EXPECT_EQ(MaxDiff(got, expected), 0);

    // With overlay 0 (a dark round vignette): the middle is the same, the corners darker.
    const eng::Image withVignette = Load(framed);
    ASSERT_EQ(withVignette.width, 120);
    ASSERT_EQ(withVignette.height, 90);
    const uint8_t* mid = withVignette.at(60, 45);
    const uint8_t* midPlain = got.at(60, 45);
    EXPECT_EQ(std::vector<uint8_t>(mid, mid + 4), std::vector<uint8_t>(midPlain, midPlain + 4));
    const uint8_t* corner = withVignette.at(1, 1);
    const uint8_t* cornerPlain = got.at(1, 1);
    // The limit of 30 is on the sum of three channels, so it asks for a drop of more than 10
    // levels a channel on average.
    EXPECT_LT(corner[0] + corner[1] + corner[2], cornerPlain[0] + cornerPlain[1] + cornerPlain[2] - 30);

    // Names work in any case and give the same result as the number.
    const std::string byName = (dir_ / "byname.png").string();
    r = Tool("--effect sUPERMEN " + in + " --no-vignette -o " + byName);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(MaxDiff(Load(byName), got), 0);
}

// A JPEG on several threads is graded band by band while it is still being decoded: the
// result must be the picture one thread makes, and a JPEG that ends early must fail with
// no file left behind.
// An APP1 segment whose TIFF block (little-endian) holds one entry: Orientation.
std::vector<uint8_t> WithOrientation(std::vector<uint8_t> jpeg, int orientation) {
    std::vector<uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
    seg[3] = uint8_t(seg.size() - 2);
    jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());  // right after the start marker
    return jpeg;
}

// With more than one thread a JPEG is graded and compressed band by band while it is
// decoded; one thread grades the whole decoded picture. Both must give the same pixels
// for every kind of look (table only, with its vignette, mixed with the original), for
// odd sizes down to one column and one row, and for a picture stored turned (which takes
// the whole-picture path, upright).
TEST_F(VelmoraFxTest, AJpegGradedWhileItIsDecodedMatchesOneThread) {
    struct Case {
        int w, h, orientation;
    };
    const Case cases[] = {{1203, 901, 1}, {1, 700, 1}, {517, 1, 1}, {77, 2900, 1}, {601, 333, 6}};
    const char* looks[] = {"--effect 7", "--effect 1 --strength 0.6", "--effect 1",
                           "--effect 1 --no-vignette --strength 0.25"};
    for (const Case& c : cases) {
        auto jpeg = eng::EncodeJpeg(photo_like::Make(c.w, c.h, 4));
        ASSERT_TRUE(jpeg.ok());
        const std::string in = (dir_ / "big.jpg").string();
        ASSERT_TRUE(eng::Files::WriteAll(in, c.orientation == 1 ? *jpeg : WithOrientation(*jpeg, c.orientation)).ok());
        const bool turned = c.orientation == 6;
        for (const char* look : looks) {
            if (c.w * c.h < 1000000 && look != looks[1]) continue;  // small pictures: one look
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + look);
            const std::string one = (dir_ / "one.png").string(), many = (dir_ / "many.png").string();
            ToolRun r = Tool(std::string(look) + " --threads 1 " + in + " -o " + one);
            ASSERT_EQ(r.status, 0) << r.err;
            r = Tool(std::string(look) + " --threads 5 " + in + " -o " + many);
            ASSERT_EQ(r.status, 0) << r.err;
            const eng::Image a = Load(one), b = Load(many);
            ASSERT_EQ(b.width, turned ? c.h : c.w);
            ASSERT_EQ(b.height, turned ? c.w : c.h);
            EXPECT_EQ(MaxDiff(a, b), 0);
        }
    }
    auto jpeg = eng::EncodeJpeg(photo_like::Make(1203, 901, 4));
    ASSERT_TRUE(jpeg.ok());
    std::vector<uint8_t> cut(jpeg->begin(), jpeg->begin() + std::ptrdiff_t(jpeg->size() * 2 / 3));
    const std::string truncated = (dir_ / "cut.jpg").string();
    ASSERT_TRUE(eng::Files::WriteAll(truncated, cut).ok());
    const std::string out = (dir_ / "cut.png").string();
    ToolRun r = Tool("--effect 7 --threads 5 " + truncated + " -o " + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("truncated"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // No temporary file is left behind either.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".velmora-fx-", 0), std::string::npos) << entry.path();

    // Standard output, which is not written atomically, gets the same picture, and
    // nothing at all from the JPEG that is cut short.
    const std::string whole = (dir_ / "whole.jpg").string(), one = (dir_ / "one.png").string();
    ASSERT_TRUE(eng::Files::WriteAll(whole, *jpeg).ok());
    ASSERT_EQ(Tool("--effect 1 --threads 1 " + whole + " -o " + one).status, 0);
    testsupport::AppRun run = testsupport::RunProgram(kTool, {"--effect", "1", "--threads", "5", whole, "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string piped = (dir_ / "piped.png").string();
    testsupport::WriteFile(piped, run.out);
    EXPECT_EQ(MaxDiff(Load(piped), Load(one)), 0);
    run = testsupport::RunProgram(kTool, {"--effect", "1", "--threads", "5", truncated, "-o", "-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes written";
}

TEST_F(VelmoraFxTest, ManyFilesWithACorruptOneDoTheRestAndFail) {
    std::vector<std::string> inputs;
    // The widths run from 64 to 68, so a result saved under another picture's name shows up as a
    // wrong width.
    for (int i = 0; i < 5; ++i) inputs.push_back(Picture("pic" + std::to_string(i) + ".png", 64 + i, 48, uint32_t(i)));
    {
        std::ofstream bad(dir_ / "broken.jpg", std::ios::binary);
        // The text opens with the marker bytes of a JPEG, so neither the extension nor the first
        // bytes give the file away.
        bad << "\xff\xd8\xff\xe0 this is not really a JPEG";
    }
    // Third place puts good files both before and after the broken one, and leaves inputs[0] and
    // inputs[1] good for the last run.
    inputs.insert(inputs.begin() + 2, (dir_ / "broken.jpg").string());
    const fs::path outDir = dir_ / "out";
    std::string args = "--effect 26 --out-dir " + outDir.string();
    for (const auto& in : inputs) args += " " + in;
    ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
    // The broken file counts towards the progress too: five pictures and one failure make six.
    EXPECT_NE(r.err.find("[6/6]"), std::string::npos) << r.err;  // progress lines
    for (int i = 0; i < 5; ++i) {
        const fs::path out = outDir / ("pic" + std::to_string(i) + ".png");
        ASSERT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(Load(out.string()).width, 64 + i);
    }
    EXPECT_FALSE(fs::exists(outDir / "broken.png"));
    int files = 0;
    for (const auto& e : fs::directory_iterator(outDir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 5);  // no leftovers of the failed file

    // Without a corrupt file all succeed.
    r = Tool("--effect 26 --out-dir " + outDir.string() + " " + inputs[0] + " " + inputs[1]);
    // Both names are already in the folder from the first run, so outputs that exist must not
    // cause a failure either.
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(VelmoraFxTest, ListShowsAllSixtyWithTheirStripPositions) {
    ToolRun r = Tool("--list");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> lines;
    std::stringstream ss(r.out);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    // A fatal check, because the lines below index up to 52.
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_NE(lines[38].find("39"), std::string::npos);
    EXPECT_NE(lines[38].find("Blist"), std::string::npos);
    // Effect numbers and strip positions are separate orders: effect 39 sits first in the strip
    // and effect 53 last. The two spaces are padding to two digits, which keeps this text from
    // matching positions 10 to 19.
    EXPECT_NE(lines[38].find("position  1"), std::string::npos) << lines[38];
    EXPECT_NE(lines[52].find("Lomo"), std::string::npos);
    EXPECT_NE(lines[52].find("position 60"), std::string::npos) << lines[52];
}

TEST_F(VelmoraFxTest, ExportedCubeReproducesTheBuiltInEffect) {
    const std::string in = Picture("photo.png", 100, 80, 3);
    const std::string cube = (dir_ / "kelvin.cube").string();
    ToolRun r = Tool("--export-cube Kelvin " + cube);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadText(cube);
    EXPECT_NE(text.find("LUT_3D_SIZE 32"), std::string::npos);
    EXPECT_NE(text.find("TITLE"), std::string::npos);

    const std::string builtIn = (dir_ / "builtin.png").string(), viaCube = (dir_ / "cube.png").string();
    ASSERT_EQ(Tool("--effect 60 " + in + " -o " + builtIn).status, 0);
    // --lut replaces the table; the vignette (none for Kelvin) still follows --effect.
    r = Tool("--effect 60 --lut " + cube + " " + in + " -o " + viaCube);
    ASSERT_EQ(r.status, 0) << r.err;
    // One level of leeway for a table that went through text. The strip PNG below gets none.
    EXPECT_LE(MaxDiff(Load(viaCube), Load(builtIn)), 1);

    // A strip PNG works as a table too.
    const std::string viaStrip = (dir_ / "strip.png").string();
    // Without --effect no overlay is chosen, so this can equal the built-in result only because
    // effect 60 has none.
    r = Tool("--lut " + std::string(VELMORA_ASSETS_DIR) + "/luts/lut_60.png " + in + " -o " + viaStrip);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(MaxDiff(Load(viaStrip), Load(builtIn)), 0);

    // A table of the wrong shape is refused.
    {
        std::ofstream f(dir_ / "bad.cube");
        // Size 2 calls for 2 x 2 x 2 = 8 entries and the file gives two.
        f << "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n";
    }
    r = Tool("--lut " + (dir_ / "bad.cube").string() + " " + in + " -o " + (dir_ / "x.png").string());
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

TEST_F(VelmoraFxTest, BadUsageIsRefusedWithStatusTwo) {
    const std::string in = Picture("photo.png", 20, 20, 4);
    // A name that fits more than one effect is refused, and the message has to give the numbers to
    // choose from, 43 and 53.
    ToolRun r = Tool("--effect Lomo " + in + " -o " + (dir_ / "o.png").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("43"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("53"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "o.png"));

    EXPECT_EQ(Tool("").status, 2);
    // One past the last of the sixty effects.
    EXPECT_EQ(Tool("--effect 61 " + in + " -o " + (dir_ / "o.png").string()).status, 2);
    EXPECT_EQ(Tool("--effect Nope " + in + " -o " + (dir_ / "o.png").string()).status, 2);
    EXPECT_EQ(Tool("--effect 3 " + in).status, 2);  // no output
    // A single -o cannot take the results of two inputs, even when both are the same file.
    EXPECT_EQ(Tool("--effect 3 " + in + " " + in + " -o " + (dir_ / "o.png").string()).status, 2);
    EXPECT_EQ(Tool("--bogus").status, 2);
    ToolRun help = Tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--export-cube"), std::string::npos);
}

}  // namespace

namespace {

// Reads to the end of the stream without asking for a size, so it also works on a FIFO. There it
// waits for a writer to open the other end and returns once the writer has closed it.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The size check makes b[25] readable. That is the colour type in a PNG: 8 bytes of signature, 8
// of chunk length and type, 8 of width and height, and 1 of bit depth come before it.
bool IsPng(const std::vector<uint8_t>& b) { return b.size() > 26 && b[0] == 0x89 && b[1] == 'P'; }
bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

TEST_F(VelmoraFxTest, BehavesAsAUnixToolFormatsFollowTheExtension) {
    ToolRun v = Tool("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("velmora-fx ", 0), 0u) << v.out;

    const std::string in = Picture("photo.png", 90, 60, 7);
    // Opaque pictures become RGB PNGs (colour type 2); .jpg and .jpeg give JPEG files.
    ASSERT_EQ(Tool("--effect 2 " + in + " -o " + (dir_ / "a.png").string()).status, 0);
    const auto png = ReadBytes(dir_ / "a.png");
    ASSERT_TRUE(IsPng(png));
    EXPECT_EQ(png[25], 2);
    ASSERT_EQ(Tool("--effect 2 " + in + " -o " + (dir_ / "b.JPG").string()).status, 0);
    EXPECT_TRUE(IsJpeg(ReadBytes(dir_ / "b.JPG")));
    ASSERT_EQ(Tool("--effect 2 --quality 20 " + in + " -o " + (dir_ / "c.jpeg").string()).status, 0);
    // b.JPG was written without --quality, so a smaller file at 20 shows that the option reaches
    // the encoder.
    EXPECT_LT(fs::file_size(dir_ / "c.jpeg"), fs::file_size(dir_ / "b.JPG"));
    const eng::Image jpegBack = Load((dir_ / "b.JPG").string());
    EXPECT_LE(MaxDiff(jpegBack, Load((dir_ / "a.png").string())), 40);

    // JPEG has no alpha: see-through pixels are laid over white.
    eng::Image clear(16, 16);
    clear.Fill(0, 0, 0, 0);
    ASSERT_TRUE(eng::WritePngFile((dir_ / "clear.png").string(), clear).ok());
    // Strength 0 leaves the colours alone, so these see-through black pixels would come out near 0
    // if their alpha were simply dropped. Laid over white they give 255, less a little JPEG loss.
    ASSERT_EQ(Tool("--effect 2 --strength 0 " + (dir_ / "clear.png").string() + " -o " + (dir_ / "clear.jpg").string()).status, 0);
    EXPECT_GE(Load((dir_ / "clear.jpg").string()).at(8, 8)[0], 250);

    ToolRun r = Tool("--effect 2 " + in + " -o " + (dir_ / "d.webp").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(".png, .jpg or .jpeg"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "d.webp"));
    EXPECT_EQ(Tool("--effect 2 --quality 0 " + in + " -o " + (dir_ / "e.jpg").string()).status, 2);

    // "-" reads standard input, "-o -" writes standard output; --format picks JPEG there.
    const fs::path piped = dir_ / "piped.png", pipedJpg = dir_ / "piped.jpg";
    testsupport::RunOptions fromFile;
    fromFile.stdinFile = in;
    testsupport::AppRun run = testsupport::RunProgram(kTool, {"--effect", "2", "-", "-o", "-"}, fromFile);
    ASSERT_EQ(run.status, 0) << run.err;
    testsupport::WriteFile(piped.string(), run.out);
    EXPECT_EQ(MaxDiff(Load(piped.string()), Load((dir_ / "a.png").string())), 0);
    // Standard output has no extension to go by, so the format has to be named.
    run = testsupport::RunProgram(kTool, {"--effect", "2", "--format", "jpg", "-", "-o", "-"}, fromFile);
    ASSERT_EQ(run.status, 0) << run.err;
    testsupport::WriteFile(pipedJpg.string(), run.out);
    EXPECT_TRUE(IsJpeg(ReadBytes(pipedJpg)));
}

TEST_F(VelmoraFxTest, NeverReplacesAnInputOrAnodeAndWritesThroughLinks) {
    const std::string in = Picture("a.png", 40, 30, 8);
    const auto original = ReadBytes(in);
    // Its own input as the output: refused before any work.
    ToolRun r = Tool("--effect 3 " + in + " -o " + in);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("input"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(in), original);
    // Also through a link to it.
    fs::create_symlink(in, dir_ / "alias.png");
    EXPECT_EQ(Tool("--effect 3 " + in + " -o " + (dir_ / "alias.png").string()).status, 2);
    EXPECT_EQ(ReadBytes(in), original);

    // a.png and a.jpg into their own folder: both would be a.png, which is an input.
    ASSERT_TRUE(eng::Files::WriteAll((dir_ / "a.jpg").string(), *eng::EncodeJpeg(photo_like::Make(50, 20, 9))).ok());
    r = Tool("--effect 3 --out-dir " + dir_.string() + " " + in + " " + (dir_ / "a.jpg").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(in), original);
    // Names are given in input order: a.png takes -2 and a.jpg takes -3. The widths, 40 and 50,
    // show which picture went where.
    EXPECT_EQ(Load((dir_ / "a-2.png").string()).width, 40);
    EXPECT_EQ(Load((dir_ / "a-3.png").string()).width, 50);

    // A link as the output: the file it names is written, the link stays.
    fs::create_symlink("target.png", dir_ / "link.png");
    r = Tool("--effect 3 " + in + " -o " + (dir_ / "link.png").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    EXPECT_EQ(Load((dir_ / "target.png").string()).width, 40);

    // A FIFO is written into, not replaced by a regular file.
    const fs::path fifo = dir_ / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> received;
    // Opening a FIFO for writing waits for a reader, so the reader has to be running before the
    // tool starts, and in its own thread because Tool returns only after the run.
    std::thread reader([&] { received = ReadBytes(fifo); });
    r = Tool("--effect 3 " + in + " -o " + fifo.string());
    // Should the tool not have opened the FIFO, this lets the reader go instead of hanging.
    if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    // The reader thread writes received, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(IsPng(received));
    auto decoded = eng::DecodeImage(received);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 40);

    // A folder as the output is refused.
    fs::create_directory(dir_ / "folder.png");
    // The name has an accepted extension, so the refusal comes from its being a folder.
    EXPECT_EQ(Tool("--effect 3 " + in + " -o " + (dir_ / "folder.png").string()).status, 2);
    // No temporaries are left anywhere.
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".velmora-fx-"), std::string::npos) << e.path();
}

TEST_F(VelmoraFxTest, StrengthMixesTheEffectWithTheOriginal) {
    const std::string in = Picture("photo.png", 80, 60, 11);
    const std::string full = (dir_ / "full.png").string(), none = (dir_ / "none.png").string(),
                      half = (dir_ / "half.png").string(), cubeHalf = (dir_ / "cubehalf.png").string();
    ASSERT_EQ(Tool("--effect 12 " + in + " -o " + full).status, 0);
    ASSERT_EQ(Tool("--effect 12 --strength 0 " + in + " -o " + none).status, 0);
    ASSERT_EQ(Tool("--effect 12 --strength 0.5 " + in + " -o " + half).status, 0);
    const eng::Image a = Load(in), f = Load(full), h = Load(half);
    EXPECT_EQ(MaxDiff(Load(none), a), 0);
    // If the effect hardly changed the picture, the halfway check below would pass for almost any
    // strength.
    ASSERT_GT(MaxDiff(f, a), 20);
    // Twice the half result less both ends may be off by 2, which puts each byte within one level
    // of the midpoint. With 100 and 141, a half of 120 or 121 gives 1 and passes, while 119 gives
    // 3 and fails.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        ASSERT_LE(std::abs(2 * int(h.pixels[i]) - int(a.pixels[i]) - int(f.pixels[i])), 2) << i;
    // The same for an outside table.
    const std::string cube = (dir_ / "t.cube").string();
    ASSERT_EQ(Tool("--export-cube 12 " + cube).status, 0);
    ASSERT_EQ(Tool("--lut " + cube + " --strength 0.5 " + in + " -o " + cubeHalf).status, 0);
    // This overwrites full.png with the outside table's result. The earlier picture is already in
    // f, and cf is loaded from the new file.
    ASSERT_EQ(Tool("--lut " + cube + " " + in + " -o " + full).status, 0);
    const eng::Image cf = Load(full), ch = Load(cubeHalf);
    for (size_t i = 0; i < a.pixels.size(); ++i)
        ASSERT_LE(std::abs(2 * int(ch.pixels[i]) - int(a.pixels[i]) - int(cf.pixels[i])), 2) << i;
    EXPECT_EQ(Tool("--effect 12 --strength 1.5 " + in + " -o " + half).status, 2);
    EXPECT_EQ(Tool("--effect 12 --strength x " + in + " -o " + half).status, 2);
}

TEST_F(VelmoraFxTest, ContactSheetShowsEveryEffectLabelled) {
    const std::string in = Picture("photo.png", 160, 100, 12);
    const std::string sheet = (dir_ / "sheet.png").string();
    ToolRun r = Tool("--sheet " + sheet + " " + in);
    ASSERT_EQ(r.status, 0) << r.err;
    const eng::Image s = Load(sheet);
    // Ten tiles of 240 plus gaps across, six rows of tiles (150 high) with labels.
    EXPECT_EQ(s.width, 12 + 10 * 252);
    // The 160 x 100 input scaled to 240 across is 150 high. With a 30 pixel label and a 12 pixel
    // gap a row takes 192, so the sheet is 12 + 6 * 192 = 1164 high.
    EXPECT_EQ(s.height, 12 + 6 * (150 + 30 + 12));
    // Tiles 1 and 2 carry different effects; below each tile a light label is drawn.
    auto tileMean = [&](int e) {
        // Effects count from 0 here, ten to a row: 59 is column 9, row 5, so its tile starts at x
        // 2280, y 972.
        const int x0 = 12 + (e % 10) * 252, y0 = 12 + (e / 10) * 192;
        // A weighted sum over the inner 120 x 70 pixels, clear of the tile's edges. The unequal
        // weights keep a gain in one channel from cancelling an equal loss in another.
        long sum = 0;
        for (int y = y0 + 40; y < y0 + 110; ++y)
            for (int x = x0 + 60; x < x0 + 180; ++x) sum += s.at(x, y)[0] + s.at(x, y)[1] * 3 + s.at(x, y)[2] * 7;
        return sum;
    };
    EXPECT_NE(tileMean(0), tileMean(1));
    for (int e : {0, 59}) {
        // Adding the tile's height of 150 moves to the label strip, 30 rows high. For tile 60 that
        // is rows 1122 to 1151.
        const int x0 = 12 + (e % 10) * 252, y0 = 12 + (e / 10) * 192 + 150;
        int light = 0;
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 120; ++x) light += s.at(x, y)[0] > 150;
        EXPECT_GT(light, 30) << "no label under tile " << e + 1;
    }
    // A sheet shows all the effects, so choosing one along with it is refused.
    EXPECT_EQ(Tool("--sheet " + sheet + " --effect 3 " + in).status, 2);
    EXPECT_EQ(Tool("--sheet " + (dir_ / "sheet.gif").string() + " " + in).status, 2);
}

}  // namespace
