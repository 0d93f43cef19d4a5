// view3d.h - the 3D state object Meridian3D and the 3D commands: the view
// (projection, camera, culling, depth, fog, lights, shadows), the object
// transform stack, world/screen conversion, collision queries, debug drawing
// and object drawing.
//
// Meridian3D is made at start-up after the 2D renderer and bound to it. With
// no renderer, or a renderer without a window, every command still keeps its
// state (matrices, transforms, queries) and simply issues no OpenGL calls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/3d/matrix4.h"
#include "runtime/core/rt_array.h"

class OpenGLMeridian;

constexpr int32_t kTransformLevels = 16;
constexpr int32_t kTransformListMax = 16;  // rotations and user matrices per level

struct TransformLevel {
    int32_t matrixCount;
    int32_t rotationCount;
    float rotations[kTransformListMax][4];  // angle in degrees, axis x, y, z
    float scaling[3];
    float translation[3];
    float userMatrices[kTransformListMax][16];
    Mat4 current;  // the base, or the composition once `composed` is set
    bool composed;
};

class Meridian3D {
public:
    explicit Meridian3D(OpenGLMeridian* renderer);
    virtual ~Meridian3D();
    Meridian3D(const Meridian3D&) = delete;
    Meridian3D& operator=(const Meridian3D&) = delete;

    OpenGLMeridian* renderer;
    float nearPlane = 1.0f, farPlane = 1000.0f;
    float cullingTangent = 1.0f;
    float cameraUp[3] = {0, 1, 0};
    float cameraEye[3] = {0, 0, 0};
    float cameraTarget[3] = {0, 0, -1};
    Mat4 projection;
    int32_t projectionTurn = 0;  // quarter turns of the screen the projection starts with
    Mat4 view;
    float frustumPlanes[6][4] = {};  // a x + b y + c z + d >= 0 inside; normalised
    int32_t cullMode = 0;
    uint8_t lightsMask = 0;
    bool shadowsOn = false;
    int32_t shadowColour = 0;
    float shadowLight[3] = {0, 0, 0};
    uint8_t shadowMode = 2;
    bool shadowPassActive = false;
    TransformLevel levels[kTransformLevels];
    int32_t level = 0;
    int32_t lastCollisionTriangle = -1;
    std::vector<float> blended;       // scratch: a frame between two frames of an object
    std::vector<float> shadowVolume;  // scratch: the prisms of the object being drawn
};

// The one 3D state, null before start-up and after shutdown.
extern Meridian3D* gMeridian3D;

// Start-up: the 3D state bound to the renderer (which may be null); the
// renderer's frame end, viewport and orientation changes then end the shadow
// pass. Shutdown deletes it.
void View3DStartup(OpenGLMeridian* renderer);
void View3DShutdown();
// True when OpenGL calls may be issued (a renderer with its window).
bool View3DHasContext();
// The stored cull mode applied to OpenGL again (after the shadow pass).
void View3DApplyCullMode();

// ---- view (view3d.cpp, lights3d.cpp, shadows3d.cpp) ----------------------------
void Make3D(double nearZ, double farZ, double fieldOfView);
void Make2D();
void CameraUp(double x, double y, double z);
void Camera(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ);
void CullMode(int32_t mode);
void DepthTest(int32_t on);
void ClearDepth();
void Fog(int32_t colour, int32_t exponential, double startOrDensity, double end);
void Light(int32_t number, int32_t colour, double x, double y, double z, double dx, double dy, double dz,
           double cutoff);
void CameraLight(int32_t number, int32_t colour);
// Ends the stencil shadow pass when it is active: the marked pixels are darkened.
void FinishShadows();

// ---- object transforms (transform_stack.cpp) --------------------------------------
void Movement(double x, double y, double z);
void Rotation(double angle, double x, double y, double z);
void Scaling(double x, double y, double z);
void MultiplyTransform(RtArray<double>& matrix);
void PushTransform();
void PopTransform();
void GetViewMatrix(RtArray<double>& matrix);
void GetObjectMatrix(RtArray<double>& matrix);
// Composes the current level once; every query and object drawing calls it.
void ComposeTransform();
// Level 0 back to the identity with empty lists, and the level index 0.
void ResetTransformStack();
// A world point in the object space of the current (composed) level: Rᵀ (p − t).
void RigidInverse(const float world[3], float out[3]);

// ---- world and screen (projection3d.cpp) ------------------------------------------
void WorldToScreen(double x, double y, double z, double* screenX, double* screenY, double* depth);
void ScreenToWorld(double screenX, double screenY, double depth, double* x, double* y, double* z);

// ---- collision (collision3d.cpp) --------------------------------------------------
bool CollideSphere(int32_t object, int32_t frame, double radius, double x, double y, double z);
bool CollideBox(int32_t object, int32_t frame, double x, double y, double z, double width, double height,
                double depth);
double CollideRay(int32_t object, int32_t frame, double x, double y, double z, double dx, double dy, double dz);
bool SphereTouchesBox(double x, double y, double z, double radius, double width, double height, double depth);
int32_t CollisionFace();

// ---- debug drawing (debug_draw3d.cpp) ---------------------------------------------
void Line3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, int32_t colour);
void Dot3D(double x, double y, double z, double size, int32_t colour);
// The outlines the queries draw in a debug build.
void DebugDrawSphere(const float centre[3], float radius, bool hit);
void DebugDrawBox(const float centre[3], const float size[3], bool hit);
void DebugDrawRay(const float start[3], const float direction[3], float result);

// ---- object drawing (object_draw.cpp) ---------------------------------------------
// Draws frame `frame` of an object under the current transform: a fractional
// frame blends the two frames around it (the last one blends into frame 0).
// texture: a sprite number whose texture covers the object, or -1 for none.
// During the shadow pass the object's shadow volume is drawn in its place.
void DrawObject(int32_t object, double frame, int32_t texture);
