#pragma once

// Declarations of the rasterizer's types, for headers that only pass them around.

namespace ruvo::gl {

struct ClipVertex;
struct Vector3;
struct Vector4;
struct ClipPlane;
struct RotationBasis;
struct Matrix4;
struct SpanInterpolator;
struct SpanContext;
class DepthBuffer;
struct EdgeInterpolator;

namespace r3m {
struct R3MObject;
struct R3MByteArray;
struct R3MFileVersion;
struct R3MMesh;
struct R3MSubset;
struct R3MMaterial;
struct R3MIndexBuffer;
struct R3MVertexBuffer;
struct R3MBone;
struct R3MModel;
struct R3MFile;
struct R3MRenderState;
}

}

namespace ruvo::screen2d {
class Canvas;
}
