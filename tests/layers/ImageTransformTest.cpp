/*
 * Checks the matrices that place a layer's image: the affine transform's pivot, skew, rotation and
 * offset order, the free transform that maps a rectangle onto four corners, and the 3D transform's
 * dependence on a camera held by Camera3DManager. Points are pushed through each matrix as row
 * vectors with perspective division, so row 3 carries the translation and column 3 the divisor.
 * The 3D tests build a layer under a 64 x 48 root and set its attributes in one batch. They then
 * move or swap cameras and check that the layer's transform, z order and camera subscription
 * follow.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "layers/ImageTransform.h"
#include "layers/ImageTransform3D.h"
#include "layers/LayerAttributes.h"
#include "layers/motion/Camera3DManager.h"
#include "tests/support/layers/TestImageLayer.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tyr;
using ruvo::gl::Matrix4;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::Rect;
namespace A = tyr::LayerAttr;

namespace {

struct Point {
    double x, y;
};

// (x, y, 0, 1) x m with the perspective division.
Point mapPoint(const Matrix4& m, double x, double y)
{
    // w is the homogeneous divisor; for a matrix whose column 3 is (0, 0, 0, 1), w is 1 and the
    // division changes nothing.
    double w = x * m(0, 3) + y * m(1, 3) + m(3, 3);
    return { (x * m(0, 0) + y * m(1, 0) + m(3, 0)) / w, (x * m(0, 1) + y * m(1, 1) + m(3, 1)) / w };
}

// True when the x, y and w rows and columns are all zero, the result the free-transform tests
// expect for corner sets that cannot be mapped; row and column 2 (z) are not checked.
bool isZeroMapping(const Matrix4& m)
{
    for (int r : { 0, 1, 3 })
        for (int c : { 0, 1, 3 })
            if (m(r, c) != 0)
                return false;
    return true;
}

// A test layer showing a 16 x 12 image under a visible root.
struct Layered {
    // Given the same 64 x 48 size as the root; camera 0 is used below without being created, so it
    // exists from the start.
    Camera3DManager cameras { 64, 48 };
    ComponentPtr<Component> root = makeComponent<Component>();
    // No scenario reader; the camera manager is passed so a 3D transform can subscribe to its
    // cameras.
    test::TestImageLayerType type { nullptr, &cameras };
    std::shared_ptr<test::TestImageLayer> layer = type.make();

    // The layer sits under a visible root and shows a 16 x 12 image filled with one colour, giving
    // the 3D tests a source rectangle to place.
    Layered()
    {
        root->setVisible(true);
        root->setRect({ 0, 0, 64, 48 });
        root->addChild(layer.get());
        auto image = ruvo::image::createImageBRGB(16, 12);
        ruvo::image::setRect(image.get(), 0, 0, 16, 12, 0xFF808080);
        layer->show(std::shared_ptr<ruvo::image::Image>(std::move(image)));
    }
    // All values are written first and applied together, so TFORM and the coordinates it uses take
    // effect in a single applyValues.
    void set(std::vector<std::pair<int, double>> values)
    {
        for (auto [id, v] : values)
            layer->setValue(id, v);
        layer->applyValues();
    }
};

// Counts cameraChanged calls so a test can check how often one camera update notifies a listener.
struct CountingListener final : Camera3DListener {
    void cameraChanged() override { ++calls; }
    int calls { 0 };
};

}

TEST(ImageTransform, AffinePointMappings)
{
    struct Case {
        const char* name;
        ImageTransformAffine t;
        Point from, to;
    };
    // Starts from a default affine transform and lets each case edit only the fields it exercises.
    auto with = [](auto edit) {
        ImageTransformAffine t;
        edit(t);
        return t;
    };
    // Worked values: scaling by 2 about x 50 sends 0 to (0 − 50) × 2 + 50 = −50 and 100 to 150; a
    // 45° skew adds y × tan 45 = 10 to x; rotating (10, 0) by 90° about (10, 10) turns the offset
    // (0, −10) into (10, 0), giving (20, 10); LOCAL 5 is added before doubling, giving 10, while
    // MOVE 5 is added after it, giving 5.
    const Case cases[] = {
        { "identity", {}, { 7, 3 }, { 7, 3 } },
        { "SX 2 about SOX 50: left edge", with([](auto& t) { t.sx = 2, t.sox = 50; }), { 0, 0 }, { -50, 0 } },
        { "SX 2 about SOX 50: right edge", with([](auto& t) { t.sx = 2, t.sox = 50; }), { 100, 0 }, { 150, 0 } },
        { "SKX 45 at y 10", with([](auto& t) { t.skx = 45; }), { 0, 10 }, { 10, 10 } },
        { "SKY 45 at x 4", with([](auto& t) { t.sky = 45; }), { 4, 0 }, { 4, 4 } },
        { "ANGLE 90", with([](auto& t) { t.angle = 90; }), { 1, 0 }, { 0, 1 } },
        { "ANGLE 90 about (10, 10)", with([](auto& t) { t.angle = 90, t.sox = 10, t.soy = 10; }), { 10, 0 }, { 20, 10 } },
        { "LOCAL before the scale", with([](auto& t) { t.localX = 5, t.sx = 2; }), { 0, 0 }, { 10, 0 } },
        { "MOVE after the scale", with([](auto& t) { t.moveX = 5, t.moveY = -1, t.sx = 2; }), { 0, 0 }, { 5, -1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point p = mapPoint(c.t.computeMatrix(), c.from.x, c.from.y);
        EXPECT_NEAR(p.x, c.to.x, 1e-4);
        EXPECT_NEAR(p.y, c.to.y, 1e-4);
    }
}

TEST(ImageTransform, FreeQuadrilaterals)
{
    // The rectangle's right and bottom edges are at −3 + 100 = 97 and −2 + 50 = 48, so `rectangle`
    // lists its own corners and the mapping must be the identity.
    const Rect rect { -3, -2, 100, 50 };
    const float rectangle[8] = { -3, -2, 97, -2, 97, 48, -3, 48 };
    Matrix4 identity;
    identity.setIdentity();
    EXPECT_EQ(ImageTransformFree::computeMatrix(rectangle, rect), identity);

    struct Case {
        const char* name;
        float corners[8];
    };
    // Each maps the rectangle's corners onto its own corners.
    const Case mapped[] = {
        { "parallelogram", { 10, 5, 60, 5, 70, 30, 20, 30 } },
        { "trapezoid", { 20, 0, 80, 0, 100, 40, 0, 40 } },
        { "convex kite", { 10, 10, 90, 0, 70, 70, 5, 50 } },
        { "counter-clockwise (mirrored)", { 90, 0, 10, 10, 5, 50, 70, 70 } },
    };
    // Compared in the order top-left, top-right, bottom-right, bottom-left, which is the order the
    // corner arrays give P0 to P3.
    const Point rectCorners[4] = { { -3, -2 }, { 97, -2 }, { 97, 48 }, { -3, 48 } };
    for (const Case& c : mapped) {
        SCOPED_TRACE(c.name);
        Matrix4 m = ImageTransformFree::computeMatrix(c.corners, rect);
        for (int i = 0; i < 4; ++i) {
            Point p = mapPoint(m, rectCorners[i].x, rectCorners[i].y);
            EXPECT_NEAR(p.x, c.corners[2 * i], 1e-3);
            EXPECT_NEAR(p.y, c.corners[2 * i + 1], 1e-3);
        }
        EXPECT_EQ(m(2, 2), 1); // z passes through
    }

    // Crossed, concave or collinear corner sets yield a matrix whose x, y and w parts are all zero
    // instead of a mapping.
    const Case zero[] = {
        { "bow-tie", { 0, 0, 100, 0, 0, 50, 100, 50 } },
        { "concave", { 0, 0, 100, 0, 30, 20, 0, 50 } },
        { "three corners in a line", { 0, 0, 50, 0, 100, 0, 0, 50 } },
    };
    for (const Case& c : zero) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isZeroMapping(ImageTransformFree::computeMatrix(c.corners, rect)));
    }

    // A rectangle without width sends every point to P0.
    const float corners[8] = { 7, 9, 60, 5, 70, 30, 20, 30 };
    // The checks are exact equality, and they include points lying outside the zero-width
    // rectangle.
    Matrix4 flat = ImageTransformFree::computeMatrix(corners, { 0, 0, 0, 10 });
    for (Point from : { Point { 0, 0 }, Point { 5, 8 }, Point { -40, 3 } }) {
        Point p = mapPoint(flat, from.x, from.y);
        EXPECT_EQ(p.x, 7);
        EXPECT_EQ(p.y, 9);
    }
}

TEST(ImageTransform3D, CameraPlacementFollowsTheCameraAndItsSubscription)
{
    Layered l;
    // TFORM 2 selects the 3D transform; camera 0 maps the plane z = 0 one to one onto window
    // pixels, so the image origin lands on (20, 10).
    l.set({ { A::TForm, 2 }, { A::X3D, 20 }, { A::Y3D, 10 } });
    Point p = mapPoint(l.layer->getTransform(), 0, 0);
    EXPECT_NEAR(p.x, 20, 1e-3);
    EXPECT_NEAR(p.y, 10, 1e-3);
    // Selecting the 3D transform subscribes it to camera 0's entry.
    EXPECT_TRUE(l.cameras.findEntry(0)->hasListener(&l.layer->get3DTransform()));

    // Moving the camera moves the layer at once.
    Camera3DUpdate move;
    // Eye and target both move 5 to the right, so the view shifts without turning and the layer
    // appears 5 pixels further left: 20 − 5 = 15.
    move.eyeX.set(l.cameras.findCamera(0)->eyeX + 5);
    move.targetX.set(l.cameras.findCamera(0)->targetX + 5);
    l.cameras.updateCamera(0, move);
    p = mapPoint(l.layer->getTransform(), 0, 0);
    EXPECT_NEAR(p.x, 15, 1e-3);

    // On another camera id, changes of camera 0 no longer reach it.
    l.cameras.createCamera(4, 0, 0, 64, 48);
    // The id 4.6 is truncated to 4, and the subscription moves from camera 0 to camera 4.
    l.set({ { A::Camera3DId, 4.6 } });
    EXPECT_EQ(l.layer->getValue(A::Camera3DId), 4);
    EXPECT_FALSE(l.cameras.findEntry(0)->hasListener(&l.layer->get3DTransform()));
    EXPECT_TRUE(l.cameras.findEntry(4)->hasListener(&l.layer->get3DTransform()));
    Matrix4 onFour = l.layer->getTransform();
    // Camera 0 is changed twice, first with the same update and then with eyeX 0, yet the layer on
    // camera 4 keeps its matrix.
    l.cameras.updateCamera(0, move);
    move.eyeX.set(0);
    l.cameras.updateCamera(0, move);
    EXPECT_EQ(l.layer->getTransform(), onFour);

    // Leaving the 3D transform, and destroying the layer, ends the subscription.
    l.set({ { A::TForm, 0 } });
    EXPECT_FALSE(l.cameras.findEntry(4)->hasListener(&l.layer->get3DTransform()));
    l.set({ { A::TForm, 2 } });
    ImageTransform3D* transform = &l.layer->get3DTransform();
    // The layer is detached from the root before its last shared pointer is dropped; the saved
    // transform pointer is used only to compare against the listeners camera 4 still holds.
    l.root->removeAllChildren();
    l.layer.reset();
    EXPECT_FALSE(l.cameras.findEntry(4)->hasListener(transform));
}

TEST(ImageTransform3D, MissingCameraDrawsThePlacementAtTheFarZ)
{
    Layered l;
    // Camera 9 was never created, so the transform is the placement alone, with SX3D 2 in m(0, 0)
    // and X3D 6 in m(3, 0); the z order takes the maximum, 500.7 truncated to 500.
    l.set({ { A::TForm, 2 }, { A::Camera3DId, 9 }, { A::X3D, 6 }, { A::SX3D, 2 }, { A::AutoZEnabled3D, 1 },
        { A::AutoZMin3D, 10 }, { A::AutoZMax3D, 500.7 } });
    Matrix4 expected;
    expected.setIdentity();
    expected(0, 0) = 2;
    expected(3, 0) = 6;
    EXPECT_EQ(l.layer->getTransform(), expected);
    EXPECT_EQ(l.layer->getZOrder(), 500);
    EXPECT_EQ(l.layer->getValue(A::AutoZEnabled3D), 1);

    // With a camera the z order follows the depth of the image's centre, nearer is smaller.
    l.set({ { A::Camera3DId, 0 } });
    int32_t near = l.layer->getZOrder();
    l.set({ { A::Z3D, 3000 } });
    int32_t far = l.layer->getZOrder();
    EXPECT_GE(near, 10);
    EXPECT_LT(near, far);
    EXPECT_LT(far, 500);
}

TEST(ImageTransform3D, AutoOrientationKeepsTheImageFacingARolledCamera)
{
    Layered l;
    Camera3DUpdate roll;
    // Rolling camera 0 by 90° turns the image's x axis vertical on screen unless auto orientation
    // undoes the roll.
    roll.rz.set(90);
    l.cameras.updateCamera(0, roll);
    std::shared_ptr<Camera3D> camera = l.cameras.findCamera(0);
    // A layer at the point the camera looks at: rolled with the camera unless oriented.
    l.set({ { A::TForm, 2 }, { A::X3D, camera->targetX }, { A::Y3D, camera->targetY } });
    Point o = mapPoint(l.layer->getTransform(), 0, 0);
    Point x = mapPoint(l.layer->getTransform(), 10, 0);
    // A 10-unit step along the image's x axis, taken at the camera target, becomes a 10-pixel
    // vertical step; its sign is not checked.
    EXPECT_NEAR(std::fabs(x.y - o.y), 10, 1e-2);
    EXPECT_NEAR(x.x - o.x, 0, 1e-2);
    l.set({ { A::AutoOrient3D, 1 } });
    o = mapPoint(l.layer->getTransform(), 0, 0);
    x = mapPoint(l.layer->getTransform(), 10, 0);
    // With AutoOrient3D 1 the same step is horizontal again and points right.
    EXPECT_NEAR(x.x - o.x, 10, 1e-2);
    EXPECT_NEAR(x.y - o.y, 0, 1e-2);
}

TEST(ImageTransform3D, OneRecomputationPerCameraChange)
{
    Layered l;
    l.set({ { A::TForm, 2 } });
    CountingListener counter;
    l.cameras.addListener(0, &counter);
    Camera3DUpdate several;
    // Three camera fields change in one update, and the listener is told only once.
    several.eyeZ.set(-300);
    several.fovY.set(40);
    several.rx.set(5);
    l.cameras.updateCamera(0, several);
    EXPECT_EQ(counter.calls, 1);
    l.cameras.updateCamera(0, several); // nothing changed
    EXPECT_EQ(counter.calls, 1);
    Matrix4 expected;
    // The layer's transform is the placement matrix followed by the camera matrix, in row-vector
    // order.
    expected.setProduct(l.layer->get3DTransform().getPlacementMatrix(), l.cameras.getCameraMatrix(0));
    EXPECT_EQ(l.layer->getTransform(), expected);
    // The counter is destroyed before the manager, so it is removed from camera 0 here first.
    l.cameras.removeListener(0, &counter);
}

TEST(ImageTransform3D, TurningTowardTheCameraFacesTheEye)
{
    Layered l;
    std::shared_ptr<Camera3D> camera = l.cameras.findCamera(0);
    const float anchor[3] = { camera->eyeX + 300, camera->eyeY - 100, 200 };
    // AutoOrient3D 2 turns the image toward the eye; X3D sits 40 left of the anchor and MX3D 40
    // adds it back, so the placed x is anchor[0].
    l.set({ { A::TForm, 2 }, { A::AutoOrient3D, 2 }, { A::X3D, anchor[0] - 40 }, { A::MX3D, 40 }, { A::Y3D, anchor[1] },
        { A::Z3D, anchor[2] } });
    // The image's normal (its z axis) points from the eye to the anchor point.
    Matrix4 m = l.layer->get3DTransform().getPlacementMatrix();
    const float d[3] = { anchor[0] - camera->eyeX, anchor[1] - camera->eyeY, anchor[2] - camera->eyeZ };
    // The expected normal is the eye-to-anchor vector divided by its length, computed in double.
    double length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m(2, c), d[c] / length, 1e-5) << c;
    // Its anchor stays where it was placed.
    EXPECT_NEAR(m(3, 0), anchor[0], 1e-3);
    // Only the x and z of the anchor are checked.
    EXPECT_NEAR(m(3, 2), anchor[2], 1e-3);
}
