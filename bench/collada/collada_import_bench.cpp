// COLLADA import speed against pugixml's bare parse of the same document.
//
// Each document is generated once per run into a temporary file. For each,
// BM_BareParse/<document>/<heap> reads the file into a buffer and parses it in
// place with pugixml's default options, exactly as the importer's own load
// does; BM_ImportCollada/<document>/<heap> runs the whole import of the same
// file (its read and parse included). Each runs with a warm heap and a cold
// one (see CHeap). At the end the run prints, per document and heap, the
// median times of both and their ratio; the aim is an import that takes at
// most twice the bare parse.
//
// The documents: "skinned_mesh" (about 32 MB) is a mesh of 120,000 vertices
// with positions, normals and texture coordinates and 240,000 triangles, a
// skin of 64 joints with four influences per vertex, the node tree of the
// joints and a baked clip of 64 tracks with 120 keys each; "materials_40k"
// holds 40,000 materials with their effects and "joints_40k" a skin of 40,000
// joints with their nodes (every id is looked up through a hash map, so those
// imports stay linear in the number of ids).
#include "collada/ColladaImport.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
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
        names.append("j").append(std::to_string(i)).append(" ");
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

// A generated document, written once per run to a temporary file and removed at exit.
struct CBenchDocument {
    std::filesystem::path m_path;
    int64_t m_size = 0;
    CBenchDocument(const char* name, const std::string& text)
        : m_path(std::filesystem::temp_directory_path() / ("qr_bench_" + std::string(name) + "_" + std::to_string(::getpid()) + ".dae")),
          m_size(static_cast<int64_t>(text.size())) {
        std::ofstream(m_path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~CBenchDocument() { std::filesystem::remove(m_path); }
};

struct CDocumentKind {
    const char* m_name;
    std::string (*m_generate)();
    // Whether the import read the whole document.
    bool (*m_complete)(const CModelData& model);
};

const CDocumentKind DOCUMENTS[] = {
    {"skinned_mesh", GenerateDocument,
     [](const CModelData& model) { return model.m_geometries->m_count == 1 && model.m_bones->m_count == JOINT_COUNT + 1; }},
    {"materials_40k", ManyMaterials, [](const CModelData& model) { return model.m_materials->m_count == MANY_IDS; }},
    // and the palette's reserved origin
    {"joints_40k", ManyJoints, [](const CModelData& model) { return model.m_bones->m_count == MANY_IDS + 1; }},
};

// All documents are written before the first benchmark runs, so that the
// heap each one meets does not depend on which benchmarks a filter selects.
const CBenchDocument& DocumentFile(const CDocumentKind& kind) {
    static const std::map<std::string, std::unique_ptr<CBenchDocument>> files = [] {
        std::map<std::string, std::unique_ptr<CBenchDocument>> made;
        for (const CDocumentKind& each : DOCUMENTS) made[each.m_name] = std::make_unique<CBenchDocument>(each.m_name, each.m_generate());
        return made;
    }();
    return *files.at(kind.m_name);
}

// Minor page faults of the process so far: memory the kernel had to hand out afresh.
int64_t PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void Report(benchmark::State& state, const CBenchDocument& file, int64_t faultsBefore) {
    state.SetBytesProcessed(state.iterations() * file.m_size);
    state.counters["MB"] = static_cast<double>(file.m_size) / 1e6;
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(PageFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

// How the heap meets each run. Warm: freed memory stays with the process
// (set up in main), so a run reuses pages that earlier runs touched, as a
// program that keeps loading does. Cold: before each run (not timed) the heap
// gives all free memory back, so every page a run touches is handed out by
// the kernel afresh, as in a process that loads its first model. Without
// either the figures would depend on when the allocator happens to trim.
enum class CHeap { Warm, Cold };
constexpr const char* HEAP_NAMES[] = {"warm", "cold"};

void PrepareRun(benchmark::State& state, CHeap heap) {
    if (heap != CHeap::Cold) return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

bool ParseBare(const CBenchDocument& file) {
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(file.m_size));
    std::FILE* in = std::fopen(file.m_path.c_str(), "rb");
    size_t read = std::fread(buffer.get(), 1, static_cast<size_t>(file.m_size), in);
    std::fclose(in);
    pugi::xml_document document;
    return document.load_buffer_inplace(buffer.get(), read);
}

bool ImportWhole(const CBenchDocument& file, const CDocumentKind& kind) {
    CModelData model;
    return collada::ImportCollada(&model, file.m_path.u16string()) && kind.m_complete(model);
}

// Runs `work` once per iteration; a warm heap gets one untimed run first, so
// that the timed runs find the memory they need already handed out.
template <class TWork> void Measure(benchmark::State& state, const CBenchDocument& file, CHeap heap, TWork work) {
    if (heap == CHeap::Warm) work();
    const int64_t faults = PageFaults();
    for (auto _ : state) {
        PrepareRun(state, heap);
        if (!work()) {
            state.SkipWithError("the generated document did not parse or import completely");
            break;
        }
    }
    Report(state, file, faults);
}

void BareParse(benchmark::State& state, const CDocumentKind& kind, CHeap heap) {
    const CBenchDocument& file = DocumentFile(kind);
    Measure(state, file, heap, [&] { return ParseBare(file); });
}

void Import(benchmark::State& state, const CDocumentKind& kind, CHeap heap) {
    const CBenchDocument& file = DocumentFile(kind);
    Measure(state, file, heap, [&] { return ImportWhole(file, kind); });
}

std::string BenchmarkName(const char* what, const CDocumentKind& kind, CHeap heap) {
    return std::string(what) + "/" + kind.m_name + "/" + HEAP_NAMES[static_cast<int>(heap)];
}

// The console report, and at the end per document and heap the median time
// of every repetition of both benchmarks and the ratio import / bare parse.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration) m_times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median") m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nImport against bare parse (median of the repetitions, ms of real time):\n");
        std::printf("%-15s %-5s %12s %12s %8s\n", "document", "heap", "bare parse", "import", "ratio");
        for (const CDocumentKind& kind : DOCUMENTS)
            for (CHeap heap : {CHeap::Warm, CHeap::Cold}) {
                double bare = Median(BenchmarkName("BM_BareParse", kind, heap));
                double import = Median(BenchmarkName("BM_ImportCollada", kind, heap));
                if (bare > 0 && import > 0)
                    std::printf("%-15s %-5s %12.2f %12.2f %8.2f\n", kind.m_name, HEAP_NAMES[static_cast<int>(heap)], bare,
                                import, import / bare);
            }
    }

private:
    // The median the library computed (--benchmark_report_aggregates_only), else that of the runs seen.
    double Median(const std::string& name) {
        if (auto found = m_medians.find(name); found != m_medians.end()) return found->second;
        std::vector<double>& times = m_times[name];
        if (times.empty()) return 0;
        std::sort(times.begin(), times.end());
        size_t middle = times.size() / 2;
        return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
    std::printf("BM_BareParse/<document>/<heap>: the file read and parsed in place by pugixml (default options,\n"
                "  as the importer). BM_ImportCollada/<document>/<heap>: the whole import of the same file, its\n"
                "  own read and parse included. Heap warm: memory freed by earlier runs is reused; cold: every\n"
                "  page comes fresh from the kernel. faults: minor page faults per run.\n"
                "Use --benchmark_repetitions=N for medians over N runs.\n\n");
    // Freed memory stays with the process (warm runs); cold runs give it back explicitly.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    for (const CDocumentKind& kind : DOCUMENTS)
        for (CHeap heap : {CHeap::Warm, CHeap::Cold}) {
            benchmark::RegisterBenchmark(BenchmarkName("BM_BareParse", kind, heap).c_str(), BareParse, kind, heap)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(BenchmarkName("BM_ImportCollada", kind, heap).c_str(), Import, kind, heap)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    DocumentFile(DOCUMENTS[0]);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
