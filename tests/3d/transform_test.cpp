// The object transform stack, the camera and projection matrices, and the
// world/screen conversions, checked against GLM's independent matrices.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <random>

#include "view3d_fixture.h"

namespace ztx_test {
namespace {

constexpr float kDegree = 0.017453292f;  // the engine's degrees-to-radians factor

// The 16 doubles are copied through value_ptr, which is column-major, so elements 12 to 14 hold
// the movement, as the reader test later confirms.
glm::mat4 ObjectMatrix() {
    RtArray<double> a;
    GetObjectMatrix(a);
    glm::mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(a.elements[i]);
    return m;
}

// The tolerance grows with each expected entry's size plus one, so large projection terms get
// proportionally more room than small rotation terms.
void ExpectNear(const glm::mat4& got, const glm::mat4& want, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(got[c][r], want[c][r], tolerance * (1.0f + std::fabs(want[c][r]))) << "column " << c << " row " << r;
}

// Mat4::m is read column-major, the same layout GLM uses.
glm::mat4 FromMat4(const Mat4& m) { return glm::make_mat4(m.m); }

using TransformTest = View3DTest;

TEST_F(TransformTest, LookAtMatchesGlmForCamerasAllAround) {
    // The seed is fixed so that a failing camera repeats. Eye, target and up are drawn
    // independently over ±50.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-50.0f, 50.0f);
    for (int i = 0; i < 50; ++i) {
        glm::vec3 eye(d(rng), d(rng), d(rng)), target(d(rng), d(rng), d(rng)), up(d(rng), d(rng), d(rng));
        // The up vector is set before Camera so that the view it builds uses this up vector, the
        // same one passed to glm::lookAt.
        CameraUp(up.x, up.y, up.z);
        Camera(eye.x, eye.y, eye.z, target.x, target.y, target.z);
        ExpectNear(FromMat4(gMeridian3D->view), glm::lookAt(eye, target, up), 1e-4f);
        RtArray<double> view;
        GetViewMatrix(view);
        ASSERT_EQ(view.dimensions, 1);
        ASSERT_EQ(view.size0, 16);
        // The reader returns a one-dimensional array of 16 that matches the stored view, here at
        // element 12.
        EXPECT_FLOAT_EQ(static_cast<float>(view.elements[12]), gMeridian3D->view.m[12]);
    }
}

struct ProjectionCase {
    const char* what;
    double nearZ, farZ, fov;
    glm::mat4 want;
};

TEST_F(TransformTest, Make3DBuildsThePerspectiveOrOrthographicProjection) {
    const float aspect = 640.0f / 480.0f;
    // The near plane is 2, so the 10 degree frustum's half-height there is 2·tan 5° ≈ 0.175. A
    // hundred times that gives about 17.5, with a half-width of about 23.3 after the 4/3 aspect.
    const float orthoHalf = 2.0f * std::tan(10.0f * 3.14159265f / 360.0f) * 100.0f;
    const ProjectionCase cases[] = {
        {"90 degrees: half-height near * tan 45, half-width 4/3 of it", 1, 100, 90,
         glm::perspective(glm::radians(90.0f), aspect, 1.0f, 100.0f)},
        {"a narrow lens", 0.5, 5000, 30, glm::perspective(glm::radians(30.0f), aspect, 0.5f, 5000.0f)},
        {"-10: an orthographic view 100 times the 10 degree frustum at the near plane", 2, 300, -10,
         glm::ortho(-aspect * orthoHalf, aspect * orthoHalf, -orthoHalf, orthoHalf, 2.0f, 300.0f)},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Make3D(c.nearZ, c.farZ, c.fov);
        ExpectNear(FromMat4(gMeridian3D->projection), c.want, 1e-5f);
        ExpectNear(FromMat4(gMeridian3D->view), glm::mat4(1.0f));
    }
    Make3D(1, 100, 90);
    // The culling angle is the field of view plus 5 degrees, capped at 1.553343 radians. 40 gives
    // 45°, 90 would give 95° and is capped, and a negative (orthographic) value also gets the cap.
    EXPECT_FLOAT_EQ(gMeridian3D->cullingTangent, std::tan(1.553343f)) << "95 degrees is past the widest tangent";
    Make3D(1, 100, 40);
    EXPECT_FLOAT_EQ(gMeridian3D->cullingTangent, std::tan(45.0f * 3.14159265f / 180.0f));
    Make3D(1, 100, -10);
    EXPECT_FLOAT_EQ(gMeridian3D->cullingTangent, std::tan(1.553343f));
}

// Make3D must clear the stack level, the object transform and a changed up vector, leaving level
// 0, the identity and (0,1,0).
TEST_F(TransformTest, Make3DResetsUpVectorTransformsAndView) {
    CameraUp(1, 0, 0);
    Movement(4, 5, 6);
    PushTransform();
    Make3D(1, 100, 60);
    EXPECT_EQ(gMeridian3D->level, 0);
    ExpectNear(ObjectMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(gMeridian3D->cameraUp[0], 0.0f);
    EXPECT_EQ(gMeridian3D->cameraUp[1], 1.0f);
}

// The engine's order: a vertex is scaled, turned by the rotations in the
// order given, moved, then transformed by the user matrices (last given first).
TEST_F(TransformTest, ComposedTransformAppliesScalingRotationsMovementThenUserMatrices) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f), angle(-180.0f, 180.0f);
    for (int i = 0; i < 30; ++i) {
        const glm::vec3 move(d(rng), d(rng), d(rng)), scale(d(rng), d(rng), d(rng));
        const glm::vec3 axis1(d(rng), d(rng), d(rng)), axis2(d(rng), d(rng), d(rng));
        const float a1 = angle(rng), a2 = angle(rng);
        RtArray<double> user;
        // MultiplyTransform takes only a one-dimensional array of 16. A 4×4 or a 15-element array
        // is ignored.
        Dim(user, 16);
        glm::mat4 u = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(d(rng), d(rng), d(rng))), 0.3f,
                                  glm::vec3(1, 2, 3));
        for (int k = 0; k < 16; ++k) user.elements[k] = glm::value_ptr(u)[k];
        Scaling(scale.x, scale.y, scale.z);
        Movement(move.x, move.y, move.z);
        Rotation(a1, axis1.x, axis1.y, axis1.z);
        Rotation(a2, axis2.x, axis2.y, axis2.z);
        MultiplyTransform(user);
        // The movement call comes before the rotations, yet the product still scales, turns by a1
        // then a2, moves, and only then applies u. Only the order within each kind matters.
        glm::mat4 want = u * glm::translate(glm::mat4(1.0f), move) * glm::rotate(glm::mat4(1.0f), a2 * kDegree, axis2) *
                         glm::rotate(glm::mat4(1.0f), a1 * kDegree, axis1) * glm::scale(glm::mat4(1.0f), scale);
        ExpectNear(ObjectMatrix(), want, 1e-4f);
    }
}

TEST_F(TransformTest, MovementThenTwoRotationsTurnsAboutZThenXThenMoves) {
    Movement(1, 2, 3);
    Rotation(90, 0, 0, 1);
    Rotation(90, 1, 0, 0);
    const glm::vec4 v = ObjectMatrix() * glm::vec4(1, 0, 0, 1);
    // (1,0,0) about z -> (0,1,0), about x -> (0,0,1), moved -> (1,2,4).
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);
    EXPECT_NEAR(v.z, 4.0f, 1e-6f);
}

struct RotationCase {
    const char* what;
    float angle, x, y, z;
    glm::mat4 want;
};

TEST_F(TransformTest, RotationAxesAreNormalisedAndShortAxesSkipped) {
    const RotationCase cases[] = {
        {"an axis of length 2 turns as length 1", 90, 0, 2, 0, glm::rotate(glm::mat4(1.0f), 90 * kDegree, glm::vec3(0, 1, 0))},
        {"a negative single axis turns the other way", 30, 0, 0, -5, glm::rotate(glm::mat4(1.0f), -30 * kDegree, glm::vec3(0, 0, 1))},
        {"a zero axis is no turn at all", 90, 0, 0, 0, glm::mat4(1.0f)},
        {"an axis of length 0.0001 is skipped", 90, 0.0001f, 0, 0, glm::mat4(1.0f)},
        {"an oblique axis", 73, 1, -2, 0.5f, glm::rotate(glm::mat4(1.0f), 73 * kDegree, glm::vec3(1, -2, 0.5f))},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Movement starts a new transform, which drops the last case's rotations and sets the
        // movement to zero.
        Movement(0, 0, 0);
        Rotation(c.angle, c.x, c.y, c.z);
        ExpectNear(ObjectMatrix(), c.want);
    }
}

TEST_F(TransformTest, MovementAndScalingKeepEachOther) {
    Scaling(2, 2, 2);
    Movement(5, 0, 0);
    ExpectNear(ObjectMatrix(), glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) * glm::scale(glm::mat4(1.0f), glm::vec3(2)));
    // Scaling also starts a new transform, so the scale (2,2,2) is replaced while the movement
    // (5,0,0) is kept.
    Scaling(1, 3, 1);  // a new transform: the rotations go, the movement stays
    ExpectNear(ObjectMatrix(), glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) * glm::scale(glm::mat4(1.0f), glm::vec3(1, 3, 1)));
}

TEST_F(TransformTest, PushBuildsOnTheLevelBelowAndPopReturnsToIt) {
    Movement(5, 0, 0);
    const glm::mat4 below = ObjectMatrix();
    PushTransform();
    Rotation(90, 0, 1, 0);
    ExpectNear(ObjectMatrix(), below * glm::rotate(glm::mat4(1.0f), 90 * kDegree, glm::vec3(0, 1, 0)));
    Movement(1, 0, 0);  // begins again from the base: the level below
    ExpectNear(ObjectMatrix(), below * glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)));
    PopTransform();
    ExpectNear(ObjectMatrix(), below);
    // A pop at level 0 has no lower level to return to, so it leaves the identity.
    PopTransform();  // at level 0: the identity
    ExpectNear(ObjectMatrix(), glm::mat4(1.0f));
}

TEST_F(TransformTest, LimitsOfTheStackAndTheLists) {
    for (int i = 0; i < 20; ++i) PushTransform();
    // Twenty pushes stop at level 15. In the same way, a level keeps at most 16 rotations, so 16 ×
    // 10° = 160° about z is the whole turn.
    EXPECT_EQ(gMeridian3D->level, 15);
    Movement(0, 0, 0);
    for (int i = 0; i < 16; ++i) Rotation(10, 0, 0, 1);
    Rotation(45, 1, 0, 0);  // the 17th: ignored
    ExpectNear(ObjectMatrix(), glm::rotate(glm::mat4(1.0f), 160 * kDegree, glm::vec3(0, 0, 1)), 1e-4f);

    Movement(0, 0, 0);
    RtArray<double> twoDims, short15;
    Dim(twoDims, 4, 4);
    Dim(short15, 15);
    for (int k = 0; k < 16; ++k) twoDims.elements[k] = 7;
    // Both arrays have the wrong shape, so neither multiplies anything and the matrix stays the
    // identity.
    MultiplyTransform(twoDims);
    MultiplyTransform(short15);
    ExpectNear(ObjectMatrix(), glm::mat4(1.0f));
}

TEST_F(TransformTest, MatrixReadersDimensionAWronglyShapedArray) {
    RtArray<double> a;
    Dim(a, 3, 3);
    Movement(1, 2, 3);
    // The reader gives the 3×3 array new dimensions, one dimension of 16, before filling it.
    GetObjectMatrix(a);
    ASSERT_EQ(a.dimensions, 1);
    ASSERT_EQ(a.size0, 16);
    EXPECT_EQ(a.elements[12], 1.0);
    EXPECT_EQ(a.elements[14], 3.0);
}

// No scaling is applied, so undoing the movement and both rotations must match the full matrix
// inverse.
TEST_F(TransformTest, RigidInverseUndoesRotationAndMovement) {
    Movement(3, -2, 7);
    Rotation(33, 1, 1, 0);
    Rotation(-70, 0, 0, 1);
    const glm::mat4 inverse = glm::inverse(ObjectMatrix());
    const float world[3] = {4, 5, -6};
    float local[3];
    RigidInverse(world, local);
    const glm::vec4 want = inverse * glm::vec4(4, 5, -6, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(local[k], want[k], 1e-5f);
}

TEST_F(TransformTest, WorldToScreenProjectsAsGlmAndScreenToWorldReturns) {
    Make3D(1, 500, 60);
    Camera(10, 20, 30, 0, 0, 0);
    const glm::mat4 view = glm::lookAt(glm::vec3(10, 20, 30), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 640.0f / 480.0f, 1.0f, 500.0f);
    const glm::vec3 points[] = {{0, 0, 0}, {3, -4, 5}, {-8, 2, 1}};
    for (const glm::vec3& p : points) {
        double sx = -1, sy = -1, depth = -1;
        WorldToScreen(p.x, p.y, p.z, &sx, &sy, &depth);
        // GLM counts window rows from the bottom.
        const glm::vec3 want = glm::project(p, view, projection, glm::vec4(0, 0, 640, 480));
        EXPECT_NEAR(sx, want.x, 1e-3);
        EXPECT_NEAR(sy, 480.0 - want.y, 1e-3);
        EXPECT_NEAR(depth, want.z, 1e-5);
        double x, y, z;
        // Rows are unprojected from the bottom of the window, one row lower.
        ScreenToWorld(sx, sy - 1.0, depth, &x, &y, &z);
        // The round trip goes through float matrices and a one-row shift, so it is checked only to
        // 2e-2.
        EXPECT_NEAR(x, p.x, 2e-2);
        EXPECT_NEAR(y, p.y, 2e-2);
        EXPECT_NEAR(z, p.z, 2e-2);
    }
}

TEST_F(TransformTest, APointOnTheEyePlaneLeavesTheOutputsAlone) {
    Make3D(1, 500, 60);
    Camera(0, 0, 10, 0, 0, 0);
    // The outputs start at distinct values, so the test shows that none of them is written when w
    // is 0.
    double sx = 123, sy = 456, depth = 789;
    WorldToScreen(5, 5, 10, &sx, &sy, &depth);  // w = 0: on the plane through the eye
    EXPECT_EQ(sx, 123);
    EXPECT_EQ(sy, 456);
    EXPECT_EQ(depth, 789);
}

}  // namespace
}  // namespace ztx_test
