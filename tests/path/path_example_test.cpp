// path_example_test.cpp - the example program examples/path_map.cpp, run as a
// process: its output is the golden text kept beside this test, and the path
// it draws is a connected route over ground and marsh only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

TEST(PathExample, PrintsTheMapWithAConnectedPathAsKept) {
    ztx_test::RunResult r = ztx_test::Run({ztx_test::BuiltProgram("example_path_map")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ztx_test::ReadFile(std::string(ZTX_SOURCE_DIR) + "/tests/path/path_map.golden"));

    std::istringstream in(r.out);
    std::string first, row;
    std::getline(in, first);
    int n = std::atoi(first.c_str() + std::string("path of ").size());
    std::vector<std::string> rows;
    while (std::getline(in, row) && row != "exit") rows.push_back(row);
    ASSERT_EQ(rows.size(), 12u);
    int stars = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] != '*') continue;
            ++stars;
            int neighbours = 0;
            if (x > 0 && rows[y][x - 1] == '*') ++neighbours;
            if (x + 1 < rows[y].size() && rows[y][x + 1] == '*') ++neighbours;
            if (y > 0 && rows[y - 1][x] == '*') ++neighbours;
            if (y + 1 < rows.size() && rows[y + 1][x] == '*') ++neighbours;
            bool end = (x == 1 && y == 1) || (x == rows[y].size() - 2 && y == rows.size() - 2);
            EXPECT_GE(neighbours, end ? 1 : 2) << x << "," << y;
        }
    }
    EXPECT_EQ(stars, n);
}

}  // namespace
