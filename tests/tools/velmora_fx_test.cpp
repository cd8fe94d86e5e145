// velmora-fx end to end: the built binary on files in a fresh temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/effect_tables.h"
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/imaging/codec.h"
#include "tests/platform/grading/photo_like.h"
#include "tests/support/run_app.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(VELMORA_BINARY_DIR) + "/tools/velmora-fx";

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string ReadText(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class VelmoraFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kTool)) << kTool << " is not built";
        ASSERT_FALSE(folder_.path().empty());
        dir_ = folder_.path();
    }

    // Runs the tool with `args`, split at spaces (the temporary paths have none).
    ToolRun Tool(const std::string& args) {
        std::vector<std::string> argv;
        std::istringstream words(args);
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
    if (a.width != b.width || a.height != b.height) return 256;
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) d = std::max(d, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return d;
}

TEST_F(VelmoraFxTest, OneFileIsGradedWithTheEffectsTableAndItsVignette) {
    const std::string in = Picture("photo.png", 120, 90, 1);
    const std::string plain = (dir_ / "plain.png").string(), framed = (dir_ / "framed.png").string();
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
    EXPECT_LT(corner[0] + corner[1] + corner[2], cornerPlain[0] + cornerPlain[1] + cornerPlain[2] - 30);

    // Names work in any case and give the same result as the number.
    const std::string byName = (dir_ / "byname.png").string();
    r = Tool("--effect sUPERMEN " + in + " --no-vignette -o " + byName);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(MaxDiff(Load(byName), got), 0);
}

TEST_F(VelmoraFxTest, ManyFilesWithACorruptOneDoTheRestAndFail) {
    std::vector<std::string> inputs;
    for (int i = 0; i < 5; ++i) inputs.push_back(Picture("pic" + std::to_string(i) + ".png", 64 + i, 48, uint32_t(i)));
    {
        std::ofstream bad(dir_ / "broken.jpg", std::ios::binary);
        bad << "\xff\xd8\xff\xe0 this is not really a JPEG";
    }
    inputs.insert(inputs.begin() + 2, (dir_ / "broken.jpg").string());
    const fs::path outDir = dir_ / "out";
    std::string args = "--effect 26 --out-dir " + outDir.string();
    for (const auto& in : inputs) args += " " + in;
    ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.jpg"), std::string::npos) << r.err;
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
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(VelmoraFxTest, ListShowsAllSixtyWithTheirStripPositions) {
    ToolRun r = Tool("--list");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> lines;
    std::stringstream ss(r.out);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_NE(lines[38].find("39"), std::string::npos);
    EXPECT_NE(lines[38].find("Blist"), std::string::npos);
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
    EXPECT_LE(MaxDiff(Load(viaCube), Load(builtIn)), 1);

    // A strip PNG works as a table too.
    const std::string viaStrip = (dir_ / "strip.png").string();
    r = Tool("--lut " + std::string(VELMORA_ASSETS_DIR) + "/luts/lut_60.png " + in + " -o " + viaStrip);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(MaxDiff(Load(viaStrip), Load(builtIn)), 0);

    // A table of the wrong shape is refused.
    {
        std::ofstream f(dir_ / "bad.cube");
        f << "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n";
    }
    r = Tool("--lut " + (dir_ / "bad.cube").string() + " " + in + " -o " + (dir_ / "x.png").string());
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
}

TEST_F(VelmoraFxTest, BadUsageIsRefusedWithStatusTwo) {
    const std::string in = Picture("photo.png", 20, 20, 4);
    ToolRun r = Tool("--effect Lomo " + in + " -o " + (dir_ / "o.png").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("43"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("53"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "o.png"));

    EXPECT_EQ(Tool("").status, 2);
    EXPECT_EQ(Tool("--effect 61 " + in + " -o " + (dir_ / "o.png").string()).status, 2);
    EXPECT_EQ(Tool("--effect Nope " + in + " -o " + (dir_ / "o.png").string()).status, 2);
    EXPECT_EQ(Tool("--effect 3 " + in).status, 2);  // no output
    EXPECT_EQ(Tool("--effect 3 " + in + " " + in + " -o " + (dir_ / "o.png").string()).status, 2);
    EXPECT_EQ(Tool("--bogus").status, 2);
    ToolRun help = Tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--export-cube"), std::string::npos);
}

}  // namespace
