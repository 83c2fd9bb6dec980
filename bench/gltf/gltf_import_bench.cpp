// glTF import speed against tinygltf's bare load of the same file.
//
// The run writes one skinned, animated .glb of about 30 MB into a temporary
// file: a mesh of 400,000 vertices (positions, normals, texture coordinates,
// JOINTS_0 bytes, WEIGHTS_0 floats) and 800,000 triangles of 32-bit indices,
// a skin of 64 joints in a chain, and an animation turning every joint (120
// keys of 4 s, LINEAR). BM_BareLoad is tinygltf loading the file on its own
// (LoadBinaryFromFile; images are not decoded, as the importer does not
// decode them);
// BM_ImportGltf runs the whole import of the same file. At the end the run
// prints both medians and their ratio; the aim is an import that takes at
// most 1.5 times the bare load. The heap is kept warm (see main), and each
// benchmark makes one untimed run first.
#include "gltf/GltfImport.h"

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <climits>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int VERTEX_COUNT = 400000;
constexpr int TRIANGLE_COUNT = 2 * VERTEX_COUNT;
constexpr int JOINT_COUNT = 64;
constexpr int KEY_COUNT = 120;

template <class T> void Append(std::string& bin, const std::vector<T>& values) {
    bin.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    while (bin.size() % 4 != 0) bin.push_back('\0');
}

std::string View(size_t offset, size_t length) {
    return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(length) + "}";
}

std::string Accessor(int view, int componentType, size_t count, const char* type, const std::string& extra = "") {
    return "{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" + std::to_string(componentType) + ",\"count\":" +
           std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
}

std::string MakeGlb() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::string bin, views, accessors;
    auto add = [&](auto values, int componentType, size_t count, const char* type, const std::string& extra = "") {
        const size_t offset = bin.size();
        Append(bin, values);
        const int index = static_cast<int>(std::count(views.begin(), views.end(), '{'));
        if (!views.empty()) views.push_back(',');
        views.append(View(offset, bin.size() - offset));
        if (!accessors.empty()) accessors.push_back(',');
        accessors.append(Accessor(index, componentType, count, type, extra));
        return index;
    };
    std::vector<float> positions(VERTEX_COUNT * 3), normals(VERTEX_COUNT * 3), texcoords(VERTEX_COUNT * 2), weights(VERTEX_COUNT * 4);
    std::vector<uint8_t> joints(VERTEX_COUNT * 4);
    for (int v = 0; v < VERTEX_COUNT; ++v) {
        positions[v * 3] = coordinate(random);
        positions[v * 3 + 1] = static_cast<float>(v) / VERTEX_COUNT * JOINT_COUNT;
        positions[v * 3 + 2] = coordinate(random);
        normals[v * 3] = 1.0f;
        texcoords[v * 2] = coordinate(random);
        texcoords[v * 2 + 1] = coordinate(random);
        const int joint = v * JOINT_COUNT / VERTEX_COUNT;
        for (int k = 0; k < 4; ++k) {
            joints[v * 4 + k] = static_cast<uint8_t>(std::min(joint + k, JOINT_COUNT - 1));
            weights[v * 4 + k] = 0.4f - 0.1f * static_cast<float>(k);
        }
    }
    std::vector<uint32_t> indices(TRIANGLE_COUNT * 3);
    for (int t = 0; t < TRIANGLE_COUNT; ++t)
        for (int c = 0; c < 3; ++c) indices[t * 3 + c] = static_cast<uint32_t>((t / 2 + c) % VERTEX_COUNT);
    std::vector<float> inverseBinds, times, rotations;
    for (int j = 0; j < JOINT_COUNT; ++j) {
        std::vector<float> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -static_cast<float>(j), 0, 1};
        inverseBinds.insert(inverseBinds.end(), m.begin(), m.end());
    }
    for (int k = 0; k < KEY_COUNT; ++k) {
        times.push_back(4.0f * k / (KEY_COUNT - 1));
        const float half = 0.2f * std::sin(k * 0.1f);
        rotations.insert(rotations.end(), {0, 0, std::sin(half), std::cos(half)});
    }
    const int pos = add(positions, 5126, VERTEX_COUNT, "VEC3", ",\"min\":[-1,0,-1],\"max\":[1,64,1]");
    const int nrm = add(normals, 5126, VERTEX_COUNT, "VEC3");
    const int uv = add(texcoords, 5126, VERTEX_COUNT, "VEC2");
    const int jnt = add(joints, 5121, VERTEX_COUNT, "VEC4");
    const int wgt = add(weights, 5126, VERTEX_COUNT, "VEC4");
    const int idx = add(indices, 5125, indices.size(), "SCALAR");
    const int ibm = add(inverseBinds, 5126, JOINT_COUNT, "MAT4");
    const int key = add(times, 5126, KEY_COUNT, "SCALAR", ",\"min\":[0],\"max\":[4]");
    const int rot = add(rotations, 5126, KEY_COUNT, "VEC4");

    std::string nodes = "{\"name\":\"Body\",\"mesh\":0,\"skin\":0}", skinJoints, samplers, channels;
    for (int j = 0; j < JOINT_COUNT; ++j) {
        nodes += ",{\"name\":\"J" + std::to_string(j) + "\",\"translation\":[0," + (j == 0 ? "0" : "1") + ",0]" +
                 (j + 1 < JOINT_COUNT ? ",\"children\":[" + std::to_string(j + 2) + "]" : "") + "}";
        if (j > 0) skinJoints.push_back(',');
        skinJoints.append(std::to_string(j + 1));
        samplers += std::string(j ? "," : "") + "{\"input\":" + std::to_string(key) + ",\"output\":" + std::to_string(rot) + "}";
        channels += std::string(j ? "," : "") + "{\"sampler\":" + std::to_string(j) + ",\"target\":{\"node\":" + std::to_string(j + 1) +
                    ",\"path\":\"rotation\"}}";
    }
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[" + nodes +
                       "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) + ",\"NORMAL\":" +
                       std::to_string(nrm) + ",\"TEXCOORD_0\":" + std::to_string(uv) + ",\"JOINTS_0\":" + std::to_string(jnt) +
                       ",\"WEIGHTS_0\":" + std::to_string(wgt) + "},\"indices\":" + std::to_string(idx) + "}]}],\"skins\":[{\"joints\":[" +
                       skinJoints + "],\"inverseBindMatrices\":" + std::to_string(ibm) + "}],\"animations\":[{\"name\":\"Turn\",\"samplers\":[" +
                       samplers + "],\"channels\":[" + channels + "]}],\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) +
                       "}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]}";
    while (json.size() % 4 != 0) json.push_back(' ');
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    return u32(0x46546C67) + u32(2) + u32(static_cast<uint32_t>(28 + json.size() + bin.size())) + u32(static_cast<uint32_t>(json.size())) +
           u32(0x4E4F534A) + json + u32(static_cast<uint32_t>(bin.size())) + u32(0x004E4942) + bin;
}

const std::filesystem::path& DocumentPath() {
    static const std::filesystem::path path = [] {
        std::filesystem::path file = std::filesystem::temp_directory_path() / ("qr_bench_" + std::to_string(::getpid()) + ".glb");
        std::ofstream(file, std::ios::binary) << MakeGlb();
        std::printf("document: %s, %.1f MB\n", file.c_str(), std::filesystem::file_size(file) / 1048576.0);
        return file;
    }();
    return path;
}

bool KeepNothing(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) { return true; }

bool BareLoad() {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&KeepNothing, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    return loader.LoadBinaryFromFile(&model, &error, &warning, DocumentPath().string());
}

bool Import() {
    CModelData model;
    return gltf::ImportGltf(&model, DocumentPath().u16string());
}

template <class TWork> void Measure(benchmark::State& state, TWork work) {
    work();  // the heap's first fill is not measured
    for (auto _ : state)
        if (!work()) state.SkipWithError("the generated model did not load or import completely");
}

void BM_BareLoad(benchmark::State& state) { Measure(state, BareLoad); }
void BM_ImportGltf(benchmark::State& state) { Measure(state, Import); }

BENCHMARK(BM_BareLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportGltf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints the medians side by side and their ratio after the normal report.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") continue;
            const double ms = run.GetAdjustedRealTime();
            if (run.run_name.function_name == "BM_BareLoad") m_bare = ms;
            if (run.run_name.function_name == "BM_ImportGltf") m_import = ms;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_bare > 0 && m_import > 0)
            std::printf("median: bare load %.1f ms, import %.1f ms, ratio %.2f (aim: at most 1.5)\n", m_bare, m_import, m_import / m_bare);
        std::filesystem::remove(DocumentPath());
    }

private:
    double m_bare = 0, m_import = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // A warm heap, as the COLLADA import benchmark measures: memory freed by
    // one run is reused by the next instead of going back to the system, so
    // the runs measure the work and not the kernel's page faults.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
