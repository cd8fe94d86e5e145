// .cube tables for velmora-fx --lut: what is refused (with the line that is wrong), what is
// accepted, and the domain; and the memory budget that admits files.
#include <gtest/gtest.h>

#include <string>

#include "tools/cube_file.h"
#include "tools/fx_files.h"

namespace {

// A 2x2x2 identity table's data lines.
const std::string kData = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST(CubeFile, FaultsAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* where;  // "name:line:" in the message
        const char* why;
    };
    const Case cases[] = {
        {"NaN", "LUT_3D_SIZE 2\n0 0 0\nnan 0 0\n" + kData.substr(12), "t.cube:3:", "finite"},
        {"infinity", "LUT_3D_SIZE 2\n0 0 0\n1 inf 0\n", "t.cube:3:", "finite"},
        {"second size", "TITLE \"x\"\nLUT_3D_SIZE 2\nLUT_3D_SIZE 3\n" + kData, "t.cube:3:", "second LUT_3D_SIZE"},
        {"two numbers", "LUT_3D_SIZE 2\n0 0 0\n1 0\n", "t.cube:3:", "found 2"},
        {"four numbers", "# c\nLUT_3D_SIZE 2\n0 0 0 0\n", "t.cube:3:", "found more"},
        {"a word", "LUT_3D_SIZE 2\n0 zero 0\n", "t.cube:2:", "three numbers"},
        {"1D table", "TITLE \"one\"\nLUT_1D_SIZE 16\n", "t.cube:2:", "1D"},
        {"too many", "LUT_3D_SIZE 2\n" + kData + "0 0 0\n", "t.cube:10:", "more entries"},
        {"data first", "0 0 0\nLUT_3D_SIZE 2\n", "t.cube:1:", "before LUT_3D_SIZE"},
        {"bad domain", "DOMAIN_MIN 0 0\nLUT_3D_SIZE 2\n" + kData, "t.cube:1:", "three numbers"},
        {"odd size", "LUT_3D_SIZE 2.5\n", "t.cube:1:", "whole number"},
        {"unknown", "LUT_3D_SIZE 2\nFROBNICATE 1\n", "t.cube:2:", "unknown keyword"},
        {"too few", "LUT_3D_SIZE 2\n0 0 0\n", "t.cube:", "1 entries, expected 8"},
        {"reversed domain", "DOMAIN_MIN 1 1 1\nDOMAIN_MAX 0 0 0\nLUT_3D_SIZE 2\n" + kData, "t.cube:", "DOMAIN_MAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lut = cube_file::Parse(c.text, "t.cube");
        ASSERT_FALSE(lut.ok());
        EXPECT_NE(lut.error().find(c.where), std::string::npos) << lut.error();
        EXPECT_NE(lut.error().find(c.why), std::string::npos) << lut.error();
    }
}

TEST(CubeFile, TitleCommentsAndTheDomainAreHonoured) {
    auto plain = cube_file::Parse("TITLE \"identity # not a comment\"\n# a comment\n\nLUT_3D_SIZE 2\r\n" + kData +
                                      "  # trailing\n",
                                  "t.cube");
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain->entry(1, 0, 1)[0], 255);
    EXPECT_EQ(plain->entry(1, 0, 1)[1], 0);
    EXPECT_EQ(plain->entry(1, 0, 1)[2], 255);

    // An identity over the inputs 0..0.5: resampled onto 0..1, inputs up to 0.5 keep
    // their value and brighter ones stay at the table's edge (0.5).
    std::string half = "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 0.5 0.5 0.5\nLUT_3D_SIZE 5\n";
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r)
                half += std::to_string(r * 0.125) + " " + std::to_string(g * 0.125) + " " + std::to_string(b * 0.125) + "\n";
    auto lut = cube_file::Parse(half, "half.cube");
    ASSERT_TRUE(lut.ok()) << lut.error();
    const int expected[5] = {0, 64, 128, 128, 128};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(lut->entry(i, 0, 0)[0], expected[i], 1) << i;
        EXPECT_NEAR(lut->entry(0, i, 4)[1], expected[i], 1) << i;
        EXPECT_NEAR(lut->entry(0, 0, i)[2], expected[i], 1) << i;
    }
    // Values outside 0..1 are clamped.
    auto wide = cube_file::Parse("LUT_3D_SIZE 2\n-0.5 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n2 1 1\n", "w.cube");
    ASSERT_TRUE(wide.ok()) << wide.error();
    EXPECT_EQ(wide->entry(0, 0, 0)[0], 0);
    EXPECT_EQ(wide->entry(1, 1, 1)[0], 255);
}

TEST(MemoryBudget, AdmitsWorkWhileItFitsAndAlwaysOneAtATime) {
    fx_files::MemoryBudget budget(100);
    EXPECT_TRUE(budget.TryAcquire(60));
    EXPECT_FALSE(budget.TryAcquire(60));  // would pass the budget while other work runs
    EXPECT_TRUE(budget.TryAcquire(40));
    budget.Release(60);
    budget.Release(40);
    EXPECT_TRUE(budget.TryAcquire(500));  // more than the whole budget, but alone
    EXPECT_FALSE(budget.TryAcquire(1));
    budget.Release(500);
    EXPECT_TRUE(budget.TryAcquire(1));
    budget.Release(1);
    EXPECT_GT(fx_files::AvailableMemory(), uint64_t(0));
}

}  // namespace
