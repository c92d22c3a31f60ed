/*
 * Checks Camera3DManager both directly and through scenario commands. The direct tests cover
 * camera 0's default projection, rotations, when listeners are notified, listeners removing
 * themselves during a notification, and the save/load record. The helpers project points through a
 * camera matrix and turn save/load into byte vectors. CameraCommandsTest builds a scenario with
 * typed game variables and runs it on a Decoder that carries a Camera3DCmdExecutor. It pumps the
 * timer tasks until the decoder stops, then reads the results back from members of the game
 * record.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "layers/motion/Camera3DCmdExecutor.h"
#include "layers/motion/Camera3DManager.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/DecoderListener.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace tyr;
using ruvo::gl::Matrix4;
using Op = tyr::test::CommandAssembler;
using E = tyr::test::ExpressionAssembler;

namespace {

struct Pixel {
    double x, y, depth;
};

// Treats the point as the row vector (x, y, z, 1) times m, so column c of m yields component c;
// dividing by q[3] applies the perspective. A point with q[3] of zero gives non-finite results.
Pixel project(const Matrix4& m, double x, double y, double z)
{
    double q[4];
    for (int c = 0; c < 4; ++c)
        q[c] = x * m(0, c) + y * m(1, c) + z * m(2, c) + m(3, c);
    return { q[0] / q[3], q[1] / q[3], q[2] / q[3] };
}

// Serialises the whole manager so tests can compare or slice the record byte by byte.
std::vector<uint8_t> saveOf(Camera3DManager& manager)
{
    ruvo::io::ByteArrayOutputStream out;
    manager.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// Exceptions from load reach the caller, which the truncated-record checks rely on.
void loadInto(Camera3DManager& manager, const std::vector<uint8_t>& bytes)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    manager.load(in);
}

// Counts notifications and can run a callback from inside cameraChanged, so tests can remove
// listeners or reset the manager mid-notification.
struct CameraCountingListener : Camera3DListener {
    void cameraChanged() override
    {
        ++calls;
        // onChange is empty unless a test sets it; calling an empty std::function would throw
        // std::bad_function_call.
        if (onChange)
            onChange();
    }
    int calls { 0 };
    std::function<void()> onChange;
};

}

// An 800x600 manager starts with camera 0 aimed so that world points on z = 0 project onto the
// same pixel coordinates: the eye sits over the viewport centre (400, 300) with fovY near 30.22.
TEST(Camera3DManager, CameraZeroMapsThePlaneZeroOntoWindowPixels)
{
    Camera3DManager manager(800, 600);
    std::shared_ptr<Camera3D> camera = manager.findCamera(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->fovY, 30.2209f);
    EXPECT_EQ(camera->eyeX, 400);
    EXPECT_EQ(camera->eyeY, 300);
    EXPECT_EQ(camera->targetZ, 0);
    Matrix4 m = manager.getCameraMatrix(0);
    // The origin, a point inside the window and the last pixel each map back to themselves within
    // 1e-3.
    for (auto [x, y] : { std::pair { 100.0, 50.0 }, std::pair { 0.0, 0.0 }, std::pair { 799.0, 599.0 } }) {
        Pixel p = project(m, x, y, 0);
        EXPECT_NEAR(p.x, x, 1e-3);
        EXPECT_NEAR(p.y, y, 1e-3);
    }
    // Depth 0 at distance 30 and 1 at 30000 along the view direction.
    EXPECT_NEAR(project(m, 400, 300, camera->eyeZ + 30).depth, 0, 1e-5);
    EXPECT_NEAR(project(m, 400, 300, camera->eyeZ + 30000).depth, 1, 1e-5);

    // A viewport elsewhere: its own plane z = 0 lands on its pixels.
    manager.createCamera(2, 100, 50, 200, 100);
    // Without a camera 2, the zero Pixel fails the checks below rather than projecting through a
    // missing camera.
    Pixel p = manager.findCamera(2) ? project(manager.getCameraMatrix(2), 130, 70, 0) : Pixel {};
    EXPECT_NEAR(p.x, 130, 1e-3);
    EXPECT_NEAR(p.y, 70, 1e-3);

    // An id with no camera yields the identity matrix instead of failing.
    Matrix4 identity;
    identity.setIdentity();
    EXPECT_EQ(manager.getCameraMatrix(3), identity);
    EXPECT_EQ(manager.findCamera(3), nullptr);
}

TEST(Camera3DManager, RotationsTurnTheCameraInItsOwnSpace)
{
    Camera3DManager manager(800, 600);
    Camera3DUpdate u;
    u.rz.set(90);
    manager.updateCamera(0, u);
    // Rolled by 90 degrees: a step along +x of the world moves along the screen's y axis.
    Matrix4 m = manager.getCameraMatrix(0);
    Pixel centre = project(m, 400, 300, 0), step = project(m, 410, 300, 0);
    EXPECT_NEAR(step.x - centre.x, 0, 1e-3);
    // fabs is used because the sign of the screen-y step depends on the roll direction; only its
    // length of 10 pixels is checked.
    EXPECT_NEAR(std::fabs(step.y - centre.y), 10, 1e-3);

    // Without look-at the camera looks along its own axes from the eye.
    u = {};
    // u = {} leaves rz unset, and the camera still holds the 90 degree roll, so rz is set back to
    // 0 explicitly.
    u.rz.set(0);
    u.autoOrientMode.set(0);
    u.eyeX.set(0);
    u.eyeY.set(0);
    u.eyeZ.set(-1000);
    manager.updateCamera(0, u);
    // With the eye at (0, 0, -1000) looking along its own axis, the world origin lands at the
    // screen centre (400, 300).
    Pixel origin = project(manager.getCameraMatrix(0), 0, 0, 0);
    EXPECT_NEAR(origin.x, 400, 1e-3);
    EXPECT_NEAR(origin.y, 300, 1e-3);
}

TEST(Camera3DManager, ChangesRecomputeOnlyWhenSomethingChanged)
{
    Camera3DManager manager(800, 600);
    CameraCountingListener listener;
    manager.addListener(9, &listener); // waits for a camera that does not exist yet
    Camera3DUpdate u;
    u.fovY.set(30);
    manager.updateCamera(9, u); // no camera: nothing
    EXPECT_EQ(listener.calls, 0);
    manager.createCamera(9, 0, 0, 800, 600);
    // Creating the camera notifies the listener that was already waiting on that id: 0 becomes 1.
    EXPECT_EQ(listener.calls, 1);

    // A new camera still has its changed mark: an equal value recomputes and notifies once.
    u = {};
    u.fovY.set(manager.findCamera(9)->fovY);
    manager.updateCamera(9, u);
    EXPECT_EQ(listener.calls, 2);
    // The identical second update finds nothing changed, so the count stays at 2.
    manager.updateCamera(9, u);
    EXPECT_EQ(listener.calls, 2);
    // Two fields changed in one update produce a single notification: 2 becomes 3.
    u.eyeZ.set(-10);
    u.rx.set(3);
    manager.updateCamera(9, u);
    EXPECT_EQ(listener.calls, 3);
    EXPECT_EQ(manager.findCamera(9)->eyeZ, -10);

    // Dropping notifies; dropping again does nothing; the listener stays.
    manager.clearCamera(9);
    manager.clearCamera(9);
    EXPECT_EQ(listener.calls, 4);
    // The entry outlives its camera, so the listener is still there when camera 9 is created
    // again.
    EXPECT_TRUE(manager.findEntry(9)->hasListener(&listener));

    // A second add moves the registration, never doubles it.
    manager.addListener(9, &listener);
    EXPECT_EQ(manager.findEntry(9)->getListeners().size(), 1u);
}

TEST(Camera3DManager, ListenersMayUnregisterWhileBeingTold)
{
    Camera3DManager manager(800, 600);
    CameraCountingListener first, second, third;
    first.onChange = [&] {
        manager.removeListener(0, &first);
        manager.removeListener(0, &second);
    };
    // Registration order is first, second, third. On creation, first removes itself and second, so
    // second is never told. Third still runs and resets, and the reset recreates camera 0 with an
    // entry that has no listeners.
    third.onChange = [&] { manager.reset(); }; // erases every entry, listeners included
    for (CameraCountingListener* l : { &first, &second, &third })
        manager.addListener(0, l);
    manager.createCamera(0, 0, 0, 800, 600);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(third.calls, 1);
    EXPECT_TRUE(manager.findEntry(0)->getListeners().empty());
    EXPECT_NE(manager.findCamera(0), nullptr);
}

TEST(Camera3DManager, SaveWritesCamerasOnlyAndLoadReplacesEverything)
{
    Camera3DManager manager(800, 600);
    CameraCountingListener waiting;
    manager.addListener(3, &waiting);
    manager.createCamera(7, 10, 20, 300, 200);
    Camera3DUpdate u;
    u.orx.set(12.5f);
    u.targetY.set(-4);
    u.autoOrientMode.set(0);
    manager.updateCamera(7, u);
    std::vector<uint8_t> saved = saveOf(manager);
    // Layout: a 4-byte count, then for each camera a 4-byte id and a kRecordSize record. Camera 0
    // from construction plus camera 7 gives a count of 2; the listener on id 3 adds nothing
    // because id 3 has no camera.
    ASSERT_EQ(saved.size(), 4 + 2 * (4 + Camera3D::kRecordSize));
    // The count's low byte comes first, which is why the hand-built record below starts with { 1,
    // 0, 0, 0 }.
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(saved[4], 0);                                 // id 0
    EXPECT_EQ(saved[4 + 4 + Camera3D::kRecordSize], 7);     // id 7

    Camera3DManager other(64, 48);
    CameraCountingListener onSeven;
    other.addListener(7, &onSeven);
    loadInto(other, saved);
    EXPECT_EQ(onSeven.calls, 0); // the load dropped the listeners with the entries
    std::shared_ptr<Camera3D> seven = other.findCamera(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->left, 10);
    EXPECT_EQ(seven->orx, 12.5f);
    EXPECT_EQ(seven->autoOrientMode, 0);
    // Loaded cameras produce the same matrices as the originals, even though the target manager
    // has a different window size.
    EXPECT_EQ(other.getCameraMatrix(7), manager.getCameraMatrix(7));
    EXPECT_EQ(other.getCameraMatrix(0), manager.getCameraMatrix(0));
    // Round trip: saving the loaded manager reproduces the exact bytes.
    EXPECT_EQ(saveOf(other), saved);

    // Without camera 0 in the record there is none until the next reset.
    std::vector<uint8_t> onlySeven = { 1, 0, 0, 0 };
    // Appends only camera 7's id and record after a count of 1.
    onlySeven.insert(onlySeven.end(), saved.begin() + 4 + 4 + Camera3D::kRecordSize, saved.end());
    loadInto(other, onlySeven);
    // load does not add camera 0 back; only reset() does.
    EXPECT_EQ(other.findCamera(0), nullptr);
    other.reset();
    EXPECT_NE(other.findCamera(0), nullptr);

    // A camera record one byte short throws and leaves no entry.
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + 4 + 4 + Camera3D::kRecordSize - 1);
    // With the count patched to 1, the reader expects one full record but finds kRecordSize - 1
    // bytes after the id.
    cut[0] = 1;
    EXPECT_THROW(loadInto(other, cut), ruvo::io::IOFormatException);
    // The failed load leaves the manager with no entries at all.
    EXPECT_TRUE(other.getEntries().empty());
    // Two bytes cannot hold the 4-byte count.
    EXPECT_THROW(loadInto(other, { 1, 0 }), ruvo::io::IOFormatException);
}

namespace {

// Game variables: int32 n0..n5, doubles r0..r13, an int8 flag.
enum Member : uint8_t { N0, N1, N2, N3, N4, N5, R0 = 6, R13 = 19, Flag = 20, MemberCount };

class CameraCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    // Builds the Game record with one member per enum value, plus a System record with a single
    // member, and registers both as the variable types.
    CameraCommandsTest()
        : c(builder.code())
    {
        std::vector<test::TypeNode::Member> game;
        for (int i = 0; i < MemberCount; ++i) {
            // Indices 0..5 (N0..N5) get kind 2, 6..19 (R0..R13) get kind 5, and Flag gets kind 0,
            // following the member comment above the enum.
            uint32_t kind = i <= N5 ? 2 : i <= R13 ? 5 : 0;
            const std::string index = std::to_string(i);
            game.push_back({ "m" + index, test::TypeNode::primitive(kind) });
        }
        uint32_t gameType = builder.type("Game", test::TypeNode::record(game));
        uint32_t systemType = builder.type("System", test::TypeNode::record({ { "x", test::TypeNode::primitive(2) } }));
        builder.variables(int32_t(gameType), int32_t(systemType));
    }

    // The order of steps matters. end() closes the command stream before builder.bytes() reads it,
    // and the reader must parse the scenario before the VariableManager and Decoder are built from
    // it. The executor needs the variables, so it is created after them.
    void run()
    {
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        ASSERT_TRUE(reader.readStream(in));
        variables = std::make_unique<VariableManager>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), nullptr, reader);
        executor = std::make_unique<Camera3DCmdExecutor>(cameras, *variables);
        decoder->registerExecutor(&own);
        decoder->registerExecutor(executor.get());
        ASSERT_TRUE(decoder->start(0));
        // At most 1000 timer passes: a script that never finishes ends the loop and then fails the
        // Stopped assertion instead of spinning forever.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
        ASSERT_EQ(decoder->state(), Decoder::Stopped);
    }

    static Op::Operand var(uint8_t tag, uint8_t member)
    {
        // The operand is an expression that refers to member `member` of preset reference 0; the
        // 0xc2 commands write their results into these places.
        return Op::expression(tag, [member](E& e) { e.presetReference(0).member(member); });
    }
    // Only valid after run(), which creates the variables.
    ketvm::Reference place(uint8_t member) const
    {
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        reference.selectRecordMember(member);
        return reference;
    }
    int32_t intAt(uint8_t member) const { return place(member).asInt32().get(); }
    double realAt(uint8_t member) const { return place(member).asDouble().get(); }

    test::ScenarioBuilder builder;
    Op c;
    VyrReader reader;
    Camera3DManager cameras { 800, 600 };
    DecoderCmdExecutor own;
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Camera3DCmdExecutor> executor;
};

}

TEST_F(CameraCommandsTest, CreateChangeReadAndRemoveCameras)
{
    CameraCountingListener waiting, onZero;
    cameras.addListener(5, &waiting);
    cameras.addListener(0, &onZero);
    c.command(0xc0, { Op::intValue(0, 5) });                                         // defaults
    c.command(0xc0, { Op::doubleValue(5, 45), Op::intValue(3, 7) });                 // no id: nothing
    c.command(0xc0, { Op::intValue(0, 6), Op::intValue(3, 320), Op::intValue(3, 640), Op::doubleValue(5, 50.5),
                        Op::doubleValue(17, -9), Op::intValue(18, 0), Op::intValue(99, 1) });
    c.command(0xc2, { Op::intValue(0, 6), var(3, N0), var(5, R0), var(17, R0 + 1), var(18, N1), var(32, Flag),
                        var(6, R0 + 2) });
    c.command(0xc2, { Op::intValue(0, 8), var(3, N2), var(7, R0 + 3), var(32, Flag + 0) });
    // The results show this drops camera 5 and, with the flag set, resets the manager: camera 6 is
    // gone and camera 0 is recreated.
    c.command(0xc1, { Op::intValue(0, 5), Op::boolValue(1, true) });
    run();

    // Created, changed (a new camera keeps its changed mark through the first update), then dropped;
    // the reset does not tell it again.
    EXPECT_EQ(waiting.calls, 3);
    EXPECT_EQ(onZero.calls, 2);  // dropped and created again by the reset
    EXPECT_TRUE(cameras.findEntry(5)->hasListener(&waiting));
    EXPECT_EQ(cameras.findCamera(5), nullptr);
    EXPECT_EQ(cameras.findCamera(6), nullptr);
    EXPECT_NE(cameras.findCamera(0), nullptr);

    // Both the second and third operands of the 0xc0 for camera 6 carry tag 3, with values 320 and
    // 640; reading tag 3 back gives 640.
    EXPECT_EQ(intAt(N0), 640); // the later tag wins
    EXPECT_DOUBLE_EQ(realAt(R0), 50.5);
    EXPECT_DOUBLE_EQ(realAt(R0 + 1), -9);
    EXPECT_EQ(intAt(N1), 0);
    EXPECT_DOUBLE_EQ(realAt(R0 + 2), 400); // the default eye x of an 800-wide viewport
    // Camera 8 does not exist: zeros and false.
    EXPECT_EQ(intAt(N2), 0);
    EXPECT_DOUBLE_EQ(realAt(R0 + 3), 0);
    EXPECT_EQ(place(Flag).asInt8().get(), 0);
}
