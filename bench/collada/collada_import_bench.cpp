// COLLADA import speed on a large generated document (about 25 MB): a mesh of
// 120,000 vertices with positions, normals and texture coordinates and
// 240,000 triangles, a skin of 64 joints with four influences per vertex, the
// node tree of the joints and a baked clip of 64 tracks with 120 keys each.
//
// BM_BareParse reads the file and parses it with pugixml alone, as the
// importer does before its steps; BM_ImportCollada runs the whole import. The
// figures are megabytes of document per second; the aim is an import that
// takes less than twice the bare parse.
#include "collada/ColladaImport.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int VERTEX_COUNT = 120000;
constexpr int TRIANGLE_COUNT = 2 * VERTEX_COUNT;
constexpr int JOINT_COUNT = 64;
constexpr int KEY_COUNT = 120;
constexpr int INFLUENCES = 4;

void AppendNumber(std::string& out, double value) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "%.6f ", value);
    out.append(text, static_cast<size_t>(length));
}

void AppendSource(std::string& out, const std::string& id, int tupleSize, int tuples, std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    out += "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
           std::to_string(tupleSize * tuples) + "\">";
    for (int i = 0; i < tupleSize * tuples; ++i) AppendNumber(out, coordinate(random));
    out += "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" + std::to_string(tuples) +
           "\" stride=\"" + std::to_string(tupleSize) + "\"/></technique_common></source>\n";
}

void AppendMatrix(std::string& out, double x) {
    out += "1 0 0 ";
    AppendNumber(out, x);
    out += "0 1 0 0 0 0 1 0 0 0 0 1 ";
}

void AppendGeometry(std::string& out, std::mt19937& random) {
    out += "<library_geometries><geometry id=\"Body-mesh\"><mesh>\n";
    AppendSource(out, "Body-positions", 3, VERTEX_COUNT, random);
    AppendSource(out, "Body-normals", 3, VERTEX_COUNT, random);
    AppendSource(out, "Body-uv", 2, VERTEX_COUNT, random);
    out += "<vertices id=\"Body-vertices\"><input semantic=\"POSITION\" source=\"#Body-positions\"/></vertices>\n"
           "<triangles material=\"Skin\" count=\"" + std::to_string(TRIANGLE_COUNT) + "\">"
           "<input semantic=\"VERTEX\" source=\"#Body-vertices\" offset=\"0\"/>"
           "<input semantic=\"NORMAL\" source=\"#Body-normals\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#Body-uv\" offset=\"2\"/><p>";
    for (int i = 0; i < 3 * TRIANGLE_COUNT; ++i) {
        std::string index = std::to_string(random() % VERTEX_COUNT);
        out += index + " " + index + " " + index + " ";
    }
    out += "</p></triangles></mesh></geometry></library_geometries>\n";
}

void AppendSkin(std::string& out, std::mt19937& random) {
    out += "<library_controllers><controller id=\"Body-skin\"><skin source=\"#Body-mesh\">"
           "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
           "<source id=\"Body-joints\"><Name_array count=\"" + std::to_string(JOINT_COUNT) + "\">";
    for (int j = 0; j < JOINT_COUNT; ++j) out += "Bone" + std::to_string(j) + " ";
    out += "</Name_array></source><source id=\"Body-bind\"><float_array count=\"" + std::to_string(16 * JOINT_COUNT) + "\">";
    for (int j = 0; j < JOINT_COUNT; ++j) AppendMatrix(out, -0.1 * j);
    out += "</float_array></source><source id=\"Body-weights\"><float_array count=\"" +
           std::to_string(VERTEX_COUNT * INFLUENCES) + "\">";
    std::uniform_real_distribution<double> weight(0.0, 1.0);
    for (int i = 0; i < VERTEX_COUNT * INFLUENCES; ++i) AppendNumber(out, weight(random));
    out += "</float_array></source><joints><input semantic=\"JOINT\" source=\"#Body-joints\"/>"
           "<input semantic=\"INV_BIND_MATRIX\" source=\"#Body-bind\"/></joints>"
           "<vertex_weights count=\"" + std::to_string(VERTEX_COUNT) + "\">"
           "<input semantic=\"JOINT\" source=\"#Body-joints\" offset=\"0\"/>"
           "<input semantic=\"WEIGHT\" source=\"#Body-weights\" offset=\"1\"/><vcount>";
    for (int v = 0; v < VERTEX_COUNT; ++v) out += "4 ";
    out += "</vcount><v>";
    for (int i = 0; i < VERTEX_COUNT * INFLUENCES; ++i) out += std::to_string(random() % JOINT_COUNT) + " " + std::to_string(i) + " ";
    out += "</v></vertex_weights></skin></controller></library_controllers>\n";
}

void AppendNodesAndClip(std::string& out) {
    out += "<library_visual_scenes><visual_scene id=\"Scene\"><node id=\"Armature\" type=\"NODE\">";
    for (int j = 0; j < JOINT_COUNT; ++j) {
        out += "<node id=\"Armature_Bone" + std::to_string(j) + "\" sid=\"Bone" + std::to_string(j) +
               "\" type=\"JOINT\"><matrix sid=\"transform\">";
        AppendMatrix(out, 0.1);
        out += "</matrix>";
    }
    for (int j = 0; j < JOINT_COUNT; ++j) out += "</node>";
    out += "</node></visual_scene></library_visual_scenes>\n<library_animations><animation id=\"Action\">";
    for (int j = 0; j < JOINT_COUNT; ++j) {
        std::string bone = "Bone" + std::to_string(j);
        out += "<animation id=\"" + bone + "-anim\"><source id=\"" + bone + "-in\"><float_array count=\"" +
               std::to_string(KEY_COUNT) + "\">";
        for (int k = 0; k < KEY_COUNT; ++k) AppendNumber(out, k / 30.0);
        out += "</float_array></source><source id=\"" + bone + "-out\"><float_array count=\"" +
               std::to_string(16 * KEY_COUNT) + "\">";
        for (int k = 0; k < KEY_COUNT; ++k) AppendMatrix(out, k / 30.0);
        out += "</float_array></source><sampler id=\"" + bone + "-sampler\"><input semantic=\"INPUT\" source=\"#" + bone +
               "-in\"/><input semantic=\"OUTPUT\" source=\"#" + bone + "-out\"/></sampler><channel source=\"#" + bone +
               "-sampler\" target=\"Armature_" + bone + "/transform\"/></animation>";
    }
    out += "</animation></library_animations>\n";
}

std::string GenerateDocument() {
    std::mt19937 random(11);
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                      "<library_effects><effect id=\"Skin-effect\"><profile_COMMON><technique sid=\"common\"><phong>"
                      "<diffuse><color>0.8 0.8 0.8 1</color></diffuse></phong></technique></profile_COMMON></effect>"
                      "</library_effects><library_materials><material id=\"Skin\"><instance_effect url=\"#Skin-effect\"/>"
                      "</material></library_materials>\n";
    AppendGeometry(out, random);
    AppendSkin(out, random);
    AppendNodesAndClip(out);
    out += "</COLLADA>\n";
    return out;
}

// The generated file, written once per run and removed at exit.
struct CBenchFile {
    std::filesystem::path m_path;
    int64_t m_size = 0;
    CBenchFile()
        : m_path(std::filesystem::temp_directory_path() / ("qr_bench_" + std::to_string(::getpid()) + ".dae")) {
        std::string text = GenerateDocument();
        std::ofstream(m_path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        m_size = static_cast<int64_t>(text.size());
    }
    ~CBenchFile() { std::filesystem::remove(m_path); }
};

const CBenchFile& BenchFile() {
    static CBenchFile file;
    return file;
}

void ReportSize(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * BenchFile().m_size);
    state.counters["MB"] = static_cast<double>(BenchFile().m_size) / 1e6;
}

void BM_BareParse(benchmark::State& state) {
    const CBenchFile& file = BenchFile();
    for (auto _ : state) {
        std::vector<char> buffer(static_cast<size_t>(file.m_size));
        std::FILE* in = std::fopen(file.m_path.c_str(), "rb");
        size_t read = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fclose(in);
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_buffer_inplace(buffer.data(), read);
        benchmark::DoNotOptimize(result.status);
    }
    ReportSize(state);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ImportCollada(benchmark::State& state) {
    const CBenchFile& file = BenchFile();
    for (auto _ : state) {
        CModelData model;
        bool complete = collada::ImportCollada(&model, file.m_path.u16string());
        if (!complete || model.m_geometries->m_count != 1 || model.m_bones->m_count != JOINT_COUNT + 1) {
            state.SkipWithError("the generated document did not import completely");
            break;
        }
        benchmark::DoNotOptimize(model.m_geometries->m_count);
    }
    ReportSize(state);
}
BENCHMARK(BM_ImportCollada)->Unit(benchmark::kMillisecond);

// Documents of many ids: 40,000 materials (each with its effect), and a skin
// of 40,000 joints with their nodes. Every id is looked up through a hash map,
// so the import stays linear in the number of ids.
constexpr int MANY_IDS = 40000;

std::string ManyMaterials() {
    std::string effects = "<library_effects>", materials = "<library_materials>";
    for (int i = 0; i < MANY_IDS; ++i) {
        std::string n = std::to_string(i);
        effects += "<effect id=\"e" + n + "\"><profile_COMMON><technique sid=\"t\"><phong><diffuse><color>0.5 0.5 0.5 1</color>"
                   "</diffuse></phong></technique></profile_COMMON></effect>";
        materials += "<material id=\"m" + n + "\"><instance_effect url=\"#e" + n + "\"/></material>";
    }
    return "<COLLADA>" + effects + "</library_effects>" + materials + "</library_materials></COLLADA>";
}

std::string ManyJoints() {
    std::string names, v, vcount, nodes;
    for (int i = 0; i < MANY_IDS; ++i) {
        names += "j" + std::to_string(i) + " ";
        nodes += "<node id=\"n" + std::to_string(i) + "\" sid=\"j" + std::to_string(i) + "\" type=\"JOINT\"/>";
    }
    return "<COLLADA><library_geometries><geometry id=\"G\"><mesh><source id=\"P\"><float_array count=\"9\">0 0 0 1 0 0 0 1 0"
           "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source><vertices id=\"V\">"
           "<input semantic=\"POSITION\" source=\"#P\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" "
           "source=\"#V\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry></library_geometries>"
           "<library_controllers><controller id=\"K\"><skin source=\"#G\"><source id=\"J\"><Name_array count=\"" +
           std::to_string(MANY_IDS) + "\">" + names + "</Name_array></source><source id=\"W\"><float_array count=\"1\">1"
           "</float_array></source><joints><input semantic=\"JOINT\" source=\"#J\"/><input semantic=\"INV_BIND_MATRIX\" "
           "source=\"#none\"/></joints><vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#J\" offset=\"0\"/>"
           "<input semantic=\"WEIGHT\" source=\"#W\" offset=\"1\"/><vcount>1 1 1</vcount><v>0 0 1 0 2 0</v>"
           "</vertex_weights></skin></controller></library_controllers><library_visual_scenes><visual_scene>" + nodes +
           "</visual_scene></library_visual_scenes></COLLADA>";
}

void ImportManyIds(benchmark::State& state, const std::string& text, int64_t expected,
                   CArray* CModelData::*records) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("qr_bench_ids_" + std::to_string(::getpid()) + ".dae");
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    for (auto _ : state) {
        CModelData model;
        if (!collada::ImportCollada(&model, path.u16string()) || (model.*records)->m_count != expected) {
            state.SkipWithError("the document did not import completely");
            break;
        }
    }
    std::filesystem::remove(path);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_FortyThousandMaterials(benchmark::State& state) {
    ImportManyIds(state, ManyMaterials(), MANY_IDS, &CModelData::m_materials);
}
BENCHMARK(BM_FortyThousandMaterials)->Unit(benchmark::kMillisecond);

void BM_FortyThousandJoints(benchmark::State& state) {
    ImportManyIds(state, ManyJoints(), MANY_IDS + 1, &CModelData::m_bones);  // and the reserved origin
}
BENCHMARK(BM_FortyThousandJoints)->Unit(benchmark::kMillisecond);

}  // namespace
