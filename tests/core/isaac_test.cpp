// isaac_test.cpp - the random generator against an independent ISAAC (the
// Perl module Math::Random::ISAAC, pure-Perl backend) run as its own process
// from the same state: seed material of 256 words, all 0 except words 0, 8,
// ..., 248 which hold the seed. The Perl generator hands out each batch from
// its last word down, so batch k's first word is its draw 256*k + 255.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/numbers.h"
#include "test_util.h"

namespace {

std::string FindPerl() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/perl";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The first word of each of `batches` batches from the Perl generator.
std::vector<uint32_t> PerlFirstWords(const std::string& perl, uint32_t seed, int batches) {
    std::string script =
        "use Math::Random::ISAAC::PP; my @s = (0) x 256; $s[$_ * 8] = " + std::to_string(seed) +
        " for 0 .. 31; my $r = Math::Random::ISAAC::PP->new(@s);"
        " for (1 .. " + std::to_string(batches) + ") { my @b = map { $r->irand } 1 .. 256;"
        " print $b[255], \"\\n\"; }";
    ztx_test::RunResult r = ztx_test::Run({perl, "-e", script});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint32_t> words;
    std::istringstream lines(r.out);
    unsigned long long w;
    while (lines >> w) words.push_back(static_cast<uint32_t>(w));
    return words;
}

TEST(IsaacAgainstPerl, SameWordsAndDrawsForSeveralSeeds) {
    std::string perl = FindPerl();
    if (perl.empty() || ztx_test::Run({perl, "-MMath::Random::ISAAC::PP", "-e", "1"}).status != 0)
        GTEST_SKIP() << "perl with Math::Random::ISAAC::PP is not installed";

    const int kBatches = 6;
    for (int32_t seed : {0, 1, 12345, -1, INT32_MIN, 2024}) {
        std::vector<uint32_t> expected = PerlFirstWords(perl, static_cast<uint32_t>(seed), kBatches);
        ASSERT_EQ(expected.size(), static_cast<size_t>(kBatches)) << seed;

        SeedRandom(seed);
        for (int k = 0; k < kBatches; ++k) EXPECT_EQ(RandomWord(), expected[k]) << seed << " batch " << k;

        SeedRandom(seed);
        for (int k = 0; k < kBatches; ++k)
            EXPECT_EQ(static_cast<uint32_t>(Random(999)), expected[k] % 1000) << seed << " draw " << k;
    }
}

}  // namespace
