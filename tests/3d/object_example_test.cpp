// object_example_test.cpp - the example program examples/object_bounds.cpp, run
// as a separate process.
//
// Its pyramid (base corners (+-1, 0, +-1), apex (0, 2, 0)) becomes four side
// triangles and a base quad fanned into two: 18 corners, the apex 4 times and
// the base corners 4, 3, 4, 3 times, so the centre is (0, 8/18, 0) and the
// farthest corner is the apex at 2 - 4/9 = 14/9. The second frame is twice as
// large. The golden file holds those values as the runtime prints them.
#include "ddd_fixture.h"

namespace ztx_test {
namespace {

TEST_F(DddTest, TheExamplePrintsEachFramesTrianglesAndBoundingSphere) {
    RunResult r = ztx_test::Run({BuiltProgram("example_object_bounds")}, files.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(std::string(ZTX_SOURCE_DIR) + "/tests/3d/object_bounds.golden"));
    EXPECT_FALSE(FileExists(logFolder / "pyramid.ddd"));  // the program removes its file
}

}  // namespace
}  // namespace ztx_test
