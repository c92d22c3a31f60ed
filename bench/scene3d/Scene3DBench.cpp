// The mesh paths a player notices: drawing a textured, depth-tested model of 10,000 triangles into an
// 800 x 600 back buffer (once per frame, and once per dirty rectangle when a frame has several, since
// every paint transforms every vertex again), and loading a 1 MB model from a GAR entry.
#include "core/InputStream.h"
#include "image/ImageFactories.h"
#include "image/Image.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/Matrix4.h"
#include "raster3d/ModelTransform.h"
#include "raster3d/R3MModel.h"
#include "raster3d/R3MRenderState.h"
#include "scene3d/GarArchive.h"
#include "scene3d/MeshDrawing.h"
#include "scene3d/R3MReader.h"
#include "core/MemoryInputStream.h"
#include "layers/motion/Camera3DManager.h"
#include "raster3d/Canvas.h"
#include "scenario/VyrReader.h"
#include "scene3d/Mesh3DLayer.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/scene3d/GarWriter.h"
#include "tests/support/scene3d/R3MWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

using namespace ruvo::gl;
using namespace ruvo::gl::r3m;
using namespace tyr::testsupport;

namespace {

// Back buffer size; the matrix in Frame centres the model at half of these, (400, 300).
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A sphere of radius r around the origin from `rings` x `segments` quads (two triangles each), wound so
// that the outside faces the viewer of a y-down screen.
R3MModelSpec sphere(int rings, int segments, float r, int32_t indexSize)
{
    // A grid of (rings + 1) x (segments + 1) vertices: the column j = segments repeats j = 0 with
    // u = 1, so the texture wraps across the seam without a jump.
    R3MMeshSpec mesh;
    for (int i = 0; i <= rings; ++i) {
        float theta = float(M_PI) * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            float phi = 2.0f * float(M_PI) * float(j) / float(segments);
            mesh.vertices.push_back({ r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                r * std::sin(theta) * std::sin(phi), float(j) / float(segments), float(i) / float(rings) });
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // a and b lie on ring i, c and d below them on ring i + 1; triangles (a, c, b) and (b,
            // c, d) split the quad, so sphere(50, 100) gives 5,000 quads and the 10,000 triangles
            // the counters assume.
            uint32_t a = uint32_t(i * (segments + 1) + j), b = a + 1, c = a + uint32_t(segments + 1), d = c + 1;
            for (uint32_t index : { a, c, b, b, c, d })
                mesh.indices.push_back(index);
        }
    }
    // Bytes per index: 4 for the frame benchmarks, 2 for the GAR load.
    mesh.indexSize = indexSize;
    R3MModelSpec spec;
    spec.materials.push_back({ "skin", "skin.png" });
    spec.meshes.push_back(mesh);
    return spec;
}

// Round-trips the spec through writeR3M and loadR3M, so the frames draw the model as the reader
// builds it.
std::shared_ptr<R3MModel> loadModel(const std::string& bytes)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return loadR3M(in)->model;
}

std::shared_ptr<ruvo::image::Image> texture()
{
    // A 256 x 256 texture of random colours with a fixed seed; the fourth byte of every pixel is
    // 255, so it is fully opaque.
    auto image = ruvo::image::createImageBARGB(256, 256, true);
    std::mt19937 random(7);
    for (int y = 0; y < 256; ++y) {
        uint8_t* row = image->pixelAddress(0, y);
        for (int x = 0; x < 256; ++x) {
            row[4 * x] = uint8_t(random());
            row[4 * x + 1] = uint8_t(random());
            row[4 * x + 2] = uint8_t(random());
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

struct Frame {
    std::shared_ptr<ruvo::image::Image> target = ruvo::image::createImageBRGB(kWidth, kHeight, 4, false);
    DepthBuffer depth { kWidth, kHeight };
    std::shared_ptr<ruvo::image::Image> skin = texture();
    // Built during member initialisation, so once per benchmark and never per iteration.
    std::shared_ptr<R3MModel> model = loadModel(writeR3M(sphere(50, 100, 2.5f, 4)));
    R3MRenderState state { Matrix4 {}.setIdentity() };

    Frame()
    {
        // Model units to pixels with y up, centred on the buffer; depth between 0.25 and 0.75.
        state.addTexture("skin.png", skin);
        // The net effect puts a vertex (x, y, z) at (100x + 400, -100y + 300, 0.1z + 0.5): radius
        // 2.5 spans x from 150 to 650, and z in [-2.5, 2.5] gives depths from 0.25 to 0.75.
        state.matrix.setScale(100, -100, 0.1f, 1).setProduct(state.matrix, Matrix4 {}.setTranslation(400, 300, 0.5f));
        // The state takes raw pointers into target and depth; Frame keeps both alive for as long
        // as the state is used.
        state.target = target.get();
        state.depthPixels = depth.pixels();
        state.depthStride = depth.stride();
        state.depthWidth = depth.width();
        state.depthHeight = depth.height();
        state.depthTest = true;
    }
};

void BM_MeshFrame(benchmark::State& s)
{
    Frame frame;
    int rectangles = int(s.range(0));
    for (auto _ : s) {
        // Cleared once per frame, because all paints of a frame share one depth buffer.
        frame.depth.clear();
        // Each dirty rectangle is one paint with the bitmap clipped to it: the whole model again.
        for (int i = 0; i < rectangles; ++i) {
            // Band height by integer division: 600 / 4 = 150, so four bands cover all 600 rows; a
            // count that does not divide 600 leaves the bottom rows unpainted.
            int32_t band = kHeight / rectangles;
            frame.target->setClipRect({ 0, band * i, kWidth, band });
            drawModel(frame.state, *frame.model);
        }
        // Restores the full clip so the next iteration starts from the same state.
        frame.target->setClipRect({ 0, 0, kWidth, kHeight });
        benchmark::ClobberMemory();
    }
    // 10,000 triangles per paint and rectangles paints per iteration, reported as a rate per
    // second.
    s.counters["triangles/s"] = benchmark::Counter(10000.0 * rectangles, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadModelFromGar(benchmark::State& s)
{
    // About 1 MB: 32,481 vertices of 20 bytes and 192,000 16-bit indices.
    std::string bytes = writeR3M(sphere(80, 400, 1.0f, 2));
    GarWriter w;
    int32_t models = w.addCollection(w.root(), "models");
    w.addFile(models, "big.r3m", bytes);
    // The process id keeps runs in parallel from sharing one file.
    std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("tyr5-bench-scene3d-" + std::to_string(getpid()) + ".gar");
    {
        std::string archive = w.build().bytes;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(archive.data(), 1, archive.size(), f);
        std::fclose(f);
    }
    std::string narrow = path.string();
    // Widens each byte to one char16_t, which matches the path only when the path is ASCII.
    std::u16string wide(narrow.begin(), narrow.end());
    for (auto _ : s) {
        // Opened inside the loop, so each iteration times opening the archive and finding the
        // entry as well as parsing and transforming.
        auto stream = gar::openEntryStream(wide, "/models/big.r3m");
        auto file = loadR3M(*stream);
        transformModel(file, Matrix4 {}.setScale(100, -100, 100, 1));
        benchmark::DoNotOptimize(file);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(bytes.size()));
    // Reached only when the function returns normally.
    std::filesystem::remove(path);
}

// The same model as a mesh layer's: loaded from a "mesh3d" resource (a GAR entry) with its texture
// resource, placed by the layer's attributes, seen through camera 0 and painted through the component
// tree into an 800 x 600 frame.
void BM_MeshLayerFrame(benchmark::State& s)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("tyr5-bench-mesh-layer-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto save = [&](const std::string& name, const std::string& bytes) {
        FILE* f = std::fopen((folder / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    GarWriter gar;
    // The same 10,000-triangle sphere as BM_MeshFrame, with 4-byte indices.
    gar.addFile(gar.root(), "sphere.r3m", writeR3M(sphere(50, 100, 2.5f, 4)));
    save("models.gar", gar.build().bytes);
    ruvo::test::IarArchive iar;
    iar.entries = { ruvo::test::makePlainEntry(*texture()) };
    std::vector<uint8_t> iarBytes = ruvo::test::writeIar(iar);
    save("skin.iar", std::string(iarBytes.begin(), iarBytes.end()));
    tyr::test::ScenarioBuilder builder;
    // The name skin.png matches the texture name that sphere() gives its material.
    builder.resources()
        .add("sphere", "mesh3d", "file-gar", { { "path", std::string("models.gar") }, { "arc-path", std::string("/sphere.r3m") } })
        .add("skin.png", "image", "file-iar", { { "path", std::string("skin.iar") }, { "arc-index", 0 } });
    builder.code().end();
    std::vector<uint8_t> scenario = builder.bytes();
    save("game.vyr5", std::string(scenario.begin(), scenario.end()));
    std::string gamePath = (folder / "game.vyr5").string();

    tyr::VyrReader reader;
    if (!reader.readFile(std::u16string(gamePath.begin(), gamePath.end()))) {
        s.SkipWithError("scenario not readable");
        return;
    }
    tyr::Camera3DManager cameras(kWidth, kHeight);
    tyr::Mesh3DLayerType type(&reader, &cameras);
    auto layer = std::static_pointer_cast<tyr::Mesh3DLayer>(type.create());
    for (auto [id, value] : { std::pair<int, double> { tyr::Mesh3DAttr::MeshSrc, 0 }, { tyr::LayerAttr::Visible, 1 },
             { tyr::Mesh3DAttr::X, 400 }, { tyr::Mesh3DAttr::Y, 300 }, { tyr::Mesh3DAttr::RY, 30 } })
        layer->setValue(id, value);
    layer->update();
    // The root is released rather than deleted, after its children are removed at the end.
    auto* root = new ruvo::imagecompo::Component();
    root->setRect({ 0, 0, kWidth, kHeight });
    root->setVisible(true);
    root->addChild(layer.get());
    std::shared_ptr<ruvo::image::Image> frame = ruvo::image::createImageBRGB(kWidth, kHeight, 4, false);
    ruvo::screen2d::Canvas canvas(frame);
    // An error marked before the loop makes the benchmark skip its iterations, while the cleanup
    // below still runs.
    if (!layer->getModel())
        s.SkipWithError("model not loaded");
    for (auto _ : s) {
        root->paintTree(canvas);
        canvas.endFrame();
        benchmark::ClobberMemory();
    }
    s.counters["triangles/s"] = benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate);
    // Detaches the layer before the root is released and the layer reference dropped.
    root->removeAllChildren();
    root->release();
    layer.reset();
    std::filesystem::remove_all(folder);
}

}

BENCHMARK(BM_MeshLayerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshFrame)->ArgName("rectangles")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelFromGar)->Unit(benchmark::kMillisecond);
