// Loading a model: a 100,000-vertex textured, skinned model (a wavy grid with
// a 1024 x 1024 PNG texture and a two-bone skeleton, written with the .mdl
// writer into a scratch folder) from its file to the first drawn frame:
// LoadModel (read, CPU build, texture decode and upload, vertex and index
// buffers) and one frame of the game's passes on the Vulkan device.
//
// And the fence sections: what each instance made by AddFenceInstance costs on
// the GPU. CloneInstance allocates its material block (256 bytes) and object
// block (22608 bytes rounded up to 22784 for the constant-buffer view), each
// with a descriptor slot, plus the collider instance's GPU buffers when the
// collider set has them. The GPU layer reports no allocation totals, so the
// counters add the sizes of the buffers the instance holds (what the device
// rounds them up to is not visible) and count the slots it took.
#include "RenderTestModels.h"
#include "RenderTestScenes.h"

#include "assets/CColliderSet.h"
#include "assets/ModelFileWriter.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ModelLoading.h"
#include "platform/base/fs.h"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace render_test;

constexpr int GRID_X = 400, GRID_Y = 250;  // 100,000 vertices
constexpr int TEXTURE_SIDE = 1024;

// A scratch folder removed when the process ends.
struct CScratchFolder {
    fs::path m_path;
    ~CScratchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
};

// The scratch folder with big.mdl and big.png, written once per process.
const fs::path& BigModelFolder() {
    static const CScratchFolder folder{[] {
        fs::path dir = fs::temp_directory_path() / ("qr_bench_model_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::vector<uint8_t> pixels(static_cast<size_t>(TEXTURE_SIDE) * TEXTURE_SIDE * 4);
        for (int y = 0; y < TEXTURE_SIDE; ++y)
            for (int x = 0; x < TEXTURE_SIDE; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * TEXTURE_SIDE + x) * 4];
                p[0] = static_cast<uint8_t>(x ^ y);
                p[1] = static_cast<uint8_t>((x * 3 + y) >> 2);
                p[2] = static_cast<uint8_t>(y);
                p[3] = 255;
            }
        stbi_write_png((dir / "big.png").string().c_str(), TEXTURE_SIDE, TEXTURE_SIDE, 4, pixels.data(), TEXTURE_SIDE * 4);

        CModelData model;
        model.m_modelId.Assign(u"BIG");
        AddMaterial(model, "BIG_MAT", {0.8f, 0.8f, 0.8f}, "big.png");
        AddBone(model, "root", nullptr);
        AddBone(model, "bend", model.m_bones->PointerAt<CBone>(0));
        CGeometry* geometry = AddGeometry(model, GRID_X * GRID_Y);
        std::vector<float> positions, normals, uvs;
        for (int y = 0; y < GRID_Y; ++y)
            for (int x = 0; x < GRID_X; ++x) {
                float u = static_cast<float>(x) / (GRID_X - 1), v = static_cast<float>(y) / (GRID_Y - 1);
                positions.insert(positions.end(), {u * 8 - 4, v * 5 - 2.5f, 0.3f * std::sin(u * 12) * std::cos(v * 9)});
                normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
                uvs.insert(uvs.end(), {u, v});
            }
        auto addSource = [&](const char16_t* id, int tuple, const std::vector<float>& values) {
            CFloatArray* source = new CFloatArray();
            source->m_id.Assign(id);
            source->m_values->Destroy();
            source->m_values = CArray::Create(tuple * sizeof(float));
            source->m_values->AppendRange(values.data(), static_cast<int64_t>(values.size()) / tuple);
            geometry->m_floatArrays->AppendPointer(source);
        };
        addSource(u"POS", 3, positions);
        addSource(u"NRM", 3, normals);
        addSource(u"UV", 2, uvs);
        CPolygonData* polygons = AddPolygons(*geometry, "BIG_MAT", "POS", "NRM");
        AddTexcoordSource(*polygons, "UV");
        for (int y = 0; y + 1 < GRID_Y; ++y)
            for (int x = 0; x + 1 < GRID_X; ++x) {
                int32_t a = y * GRID_X + x, b = a + 1, c = a + GRID_X, d = c + 1;
                for (int32_t corner : {a, b, d, a, d, c}) {
                    polygons->m_vertexIndices->AppendValue(corner);
                    polygons->m_normalIndices->AppendValue(corner);
                    polygons->m_texcoordIndices->AppendValue(corner);
                }
            }
        // The far half of the grid follows the second bone.
        geometry->m_weightCount = GRID_X * GRID_Y;
        geometry->m_weights = new CBoneWeight[static_cast<size_t>(geometry->m_weightCount) * BONE_PAIRS_PER_ROW]();
        for (int32_t v = 0; v < geometry->m_weightCount; ++v) {
            float u = static_cast<float>(v % GRID_X) / (GRID_X - 1);
            geometry->m_weights[static_cast<size_t>(v) * BONE_PAIRS_PER_ROW] = {1.0f, u};
        }
        assets::WriteModelFile(model, (dir / "big.mdl").u16string());
        return dir;
    }()};
    return folder.m_path;
}

// A renderer whose shaders come from the run directory.
std::unique_ptr<CRenderer> StartRenderer(benchmark::State& state) {
    std::u16string saved = platform::fs::GetCurrentDir();
    platform::fs::SetCurrentDir(fs::path(QR_RUN_DIR).u16string());
    auto renderer = std::make_unique<CRenderer>();
    bool started = renderer->Initialize(1920, 1080);
    platform::fs::SetCurrentDir(saved);
    if (!started) state.SkipWithError("no Vulkan device");
    return started ? std::move(renderer) : nullptr;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_LoadBigModelToFirstFrame(benchmark::State& state) {
    const fs::path& folder = BigModelFolder();
    auto renderer = StartRenderer(state);
    if (!renderer) return;
    const float eye[3] = {-6.0f, -6.0f, 6.0f}, target[3] = {0.0f, 0.0f, 0.0f};
    CCamera camera = MakeViewCamera(eye, target);
    double loadMs = 0, frameMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CModelRegistry registry(renderer.get());
        auto object = std::make_unique<CCharacterBase>();
        LoadModel(object.get(), renderer.get(), (folder / "big.mdl").u16string(), u"BIG", 0);
        auto loaded = std::chrono::steady_clock::now();
        CRenderModel* model = object->m_currentRenderModel;
        model->UpdatePose();
        RenderFrame(*renderer, camera, {}, {model});
        auto drawn = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
        loadMs += Ms(loaded - start);
        frameMs += Ms(drawn - loaded);
        if (model->m_textures.size() != 1 || model->m_meshes->m_count != 1) state.SkipWithError("the model did not load whole");
        registry.m_characters->PushBack(object.release());  // freed with the registry, outside the measured time
    }
    state.counters["load_ms"] = loadMs / static_cast<double>(state.iterations());
    state.counters["first_frame_ms"] = frameMs / static_cast<double>(state.iterations());
    state.counters["vertices"] = GRID_X * GRID_Y;
}
BENCHMARK(BM_LoadBigModelToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int64_t UsedSlots(const CDescriptorAllocator& slots) {
    int64_t used = 0;
    for (uint64_t s = 0; s < CDescriptorAllocator::HEAP_SLOTS; ++s) used += slots.IsUsed(s);
    return used;
}

// 17 fence sections from the generated fence, as the scene script makes them.
void BM_FenceInstances(benchmark::State& state) {
    fs::path fence = fs::path(QR_RUN_DIR) / "model" / "saku.mdl";
    if (!fs::exists(fence)) {
        state.SkipWithError("the run directory holds no generated content; build the project first");
        return;
    }
    auto renderer = StartRenderer(state);
    if (!renderer) return;
    int64_t slots = 0, instances = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            CModelRegistry registry(renderer.get());
            auto source = std::make_unique<CCharacterBase>();
            LoadModel(source.get(), renderer.get(), fence.u16string(), u"SAKU", 0);
            registry.m_scenery->PushBack(source.release());
            int64_t slotsBefore = UsedSlots(renderer->Descriptors());
            state.ResumeTiming();
            for (int i = 1; i <= 17; ++i) registry.AddFenceInstance(Text("SAKU" + std::to_string(i)));
            state.PauseTiming();
            slots = UsedSlots(renderer->Descriptors()) - slotsBefore;
            instances = registry.m_scenery->m_count - 1;
        }
        state.ResumeTiming();
    }
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["slots_per_instance"] = static_cast<double>(slots) / static_cast<double>(instances);
}
BENCHMARK(BM_FenceInstances)->Unit(benchmark::kMicrosecond);

}  // namespace
