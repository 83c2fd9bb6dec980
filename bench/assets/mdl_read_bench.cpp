// Reading speed of the .mdl reader on a large skinned mesh: 100,000 vertices
// with positions, normals, texture coordinates, index lines for 200,000
// triangles and a weights block of 8 pairs per vertex. The file is generated
// once into the temporary directory; the figure is megabytes of file per second.
#include "assets/ModelFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

using namespace assets;

namespace {

constexpr int VERTEX_COUNT = 100000;
constexpr int TRIANGLE_COUNT = 2 * VERTEX_COUNT;

void AppendNumber(std::string& out, double value) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "%.6f ", value);
    out.append(text, static_cast<size_t>(length));
}

void AppendFloatArray(std::string& out, const char* id, int tupleSize, std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    out += "FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_ID " + std::string(id) + "\nFLOAT_ARRAY_FLOAT_COUNT " +
           std::to_string(tupleSize) + "\nFLOAT_ARRAY_COUNT " + std::to_string(VERTEX_COUNT) + "\nFLOAT_ARRAY\n";
    for (int i = 0; i < VERTEX_COUNT * tupleSize; ++i) AppendNumber(out, coordinate(random));
    out += "\nFLOAT_ARRAY_END\n";
}

void AppendIndexLine(std::string& out, const char* key, std::mt19937& random) {
    out += std::string(key) + " " + std::to_string(3 * TRIANGLE_COUNT) + "\n";
    for (int i = 0; i < 3 * TRIANGLE_COUNT; ++i) out += std::to_string(random() % VERTEX_COUNT) + " ";
    out += "\n";
}

void AppendWeights(std::string& out, std::mt19937& random) {
    out += "WEIGHTS_BEGIN\nWEIGHTS_SIZE " + std::to_string(VERTEX_COUNT) + "\nAPPLY_BONE_NUM 8\n";
    for (int v = 0; v < VERTEX_COUNT; ++v) {
        for (int pair = 0; pair < 4; ++pair) {
            out += std::to_string(1 + random() % 60) + " ";
            AppendNumber(out, 0.25);
        }
        out += "0 0 0 0 0 0 0 0 ";
    }
    out += "\nWEIGHTS_END\n";
}

std::string GenerateModel() {
    std::mt19937 random(7);
    std::string out = "MODEL_ID\nbench\nGEOMETRY_BEGIN\nGEOMETRY_ID body\nVERTEX_COUNT " + std::to_string(VERTEX_COUNT) + "\n";
    AppendFloatArray(out, "pos", 3, random);
    AppendFloatArray(out, "nrm", 3, random);
    AppendFloatArray(out, "uv", 2, random);
    out += "POLYGON_DATA_BEGIN\nMATERIAL_ID skin\nVERTEX_ID pos\nNORMAL_ID nrm\nTEX_ID_COUNT 1\nuv\n";
    AppendIndexLine(out, "VERTEX_INDEX_COUNT", random);
    AppendIndexLine(out, "NORMAL_INDEX_COUNT", random);
    AppendIndexLine(out, "TEX_INDEX_COUNT", random);
    out += "POLYGON_DATA_END\n";
    AppendWeights(out, random);
    out += "GEOMETRY_END\n";
    return out;
}

// The generated file, written once per run and removed at exit.
struct CBenchFile {
    std::filesystem::path m_path;
    int64_t m_size = 0;
    CBenchFile() : m_path(std::filesystem::temp_directory_path() / ("qr_bench_" + std::to_string(::getpid()) + ".mdl")) {
        std::string text = GenerateModel();
        std::ofstream(m_path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        m_size = static_cast<int64_t>(text.size());
    }
    ~CBenchFile() { std::filesystem::remove(m_path); }
};

void BM_ReadModelFile(benchmark::State& state) {
    static CBenchFile file;
    std::u16string path = file.m_path.u16string();
    for (auto _ : state) {
        CModelData model;
        bool read = ReadModelFile(&model, path);
        benchmark::DoNotOptimize(read);
        if (model.m_geometries->m_count != 1) state.SkipWithError("the generated model did not read back");
    }
    state.SetBytesProcessed(state.iterations() * file.m_size);  // shown in MiB/s
    state.counters["MB"] = benchmark::Counter(static_cast<double>(state.iterations() * file.m_size) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(file.m_size) / 1e6;
}
BENCHMARK(BM_ReadModelFile)->Unit(benchmark::kMillisecond);

}  // namespace
