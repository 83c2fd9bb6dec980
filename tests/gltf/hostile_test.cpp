// Hostile glTF documents: each fault gives one clear message saying what is
// wrong, never a crash, an out-of-bounds read or a hang, and the memory
// budget holds. Every case starts from one sound document (a triangle in an
// external .bin) and spoils one thing.
#include "GltfTestFiles.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

namespace {

using ::testing::HasSubstr;

// Three positions (36 bytes), then three 16-bit indices and 2 bytes of padding.
std::string TriangleBytes(float nanAt = -1) {
    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    if (nanAt >= 0) positions[static_cast<int>(nanAt)] = std::nanf("");
    uint16_t indices[4] = {0, 1, 2, 0};
    std::string bytes(44, '\0');
    std::memcpy(bytes.data(), positions, 36);
    std::memcpy(bytes.data() + 36, indices, 8);
    return bytes;
}

struct CDocumentParts {
    std::string m_bufferUri = "tri.bin";
    std::string m_positionCount = "3";
    std::string m_indexView = R"({"buffer": 0, "byteOffset": 36, "byteLength": 6})";
    std::string m_nodes = R"([{"mesh": 0}])";
    std::string m_extra;
};

std::string Document(const CDocumentParts& parts) {
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "buffers": [{"uri": ")" + parts.m_bufferUri + R"(", "byteLength": 44}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, )" + parts.m_indexView + R"(],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" + parts.m_positionCount + R"(, "type": "VEC3"},
                    {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
      "nodes": )" + parts.m_nodes + parts.m_extra + "}";
}

class GltfHostile : public ::testing::Test {
protected:
    CTempDir m_dir;

    void SetUp() override { Write("tri.bin", TriangleBytes()); }
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(m_dir / name, std::ios::binary) << bytes; }

    gltf::CGltfReport Import(const std::string& name, const std::string& bytes) {
        Write(name, bytes);
        CModelData model;
        gltf::CGltfReport report;
        EXPECT_FALSE(gltf::ImportGltf(&model, (m_dir / name).u16string(), &report));
        return report;
    }
};

TEST_F(GltfHostile, TheSoundDocumentImports) {
    Write("doc.gltf", Document(CDocumentParts()));
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(gltf::ImportGltf(&model, (m_dir / "doc.gltf").u16string(), &report)) << report.m_problem;
    EXPECT_EQ(At<CGeometry>(model.m_geometries, 0)->m_vertexCount, 3);
}

// Not a fault, but the sound document is the smallest to show it: a node that
// mirrors its mesh turns each triangle in every index stream alike.
TEST_F(GltfHostile, AMirroringNodeTurnsTheTrianglesOfEveryStream) {
    CDocumentParts parts;
    parts.m_nodes = R"([{"mesh": 0, "scale": [-1, 1, 1]}])";
    Write("doc.gltf", Document(parts));
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(gltf::ImportGltf(&model, (m_dir / "doc.gltf").u16string(), &report)) << report.m_problem;
    const CPolygonData* polygons = At<CPolygonData>(At<CGeometry>(model.m_geometries, 0)->m_polygons, 0);
    EXPECT_EQ(Ints(polygons->m_vertexIndices), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(Ints(polygons->m_normalIndices), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(Ints(polygons->m_texcoordIndices), (std::vector<int32_t>{0, 2, 1}));
}

TEST_F(GltfHostile, EachFaultGivesItsMessage) {
    struct Case {
        const char* name;
        CDocumentParts parts;
        const char* message;
    };
    auto with = [](auto change) {
        CDocumentParts parts;
        change(parts);
        return parts;
    };
    Write("nan.bin", TriangleBytes(4));
    ::mkfifo((m_dir / "pipe.bin").c_str(), 0600);
    const Case cases[] = {
        {"accessor past its view", with([](CDocumentParts& p) { p.m_positionCount = "4"; }), "reaches past the end of its buffer view"},
        {"view past its buffer", with([](CDocumentParts& p) { p.m_indexView = R"({"buffer": 0, "byteOffset": 40, "byteLength": 6})"; }),
         "reaches past the end of its buffer"},
        {"index out of range", with([](CDocumentParts& p) { p.m_indexView = R"({"buffer": 0, "byteOffset": 30, "byteLength": 6})"; }),
         "is out of range (3 vertices)"},
        {"not a number", with([](CDocumentParts& p) { p.m_bufferUri = "nan.bin"; }), "not a finite number"},
        {"cycle", with([](CDocumentParts& p) { p.m_nodes = R"([{"mesh": 0, "children": [1]}, {"children": [0]}])"; }), "reached twice"},
        {"absurd count", with([](CDocumentParts& p) { p.m_positionCount = "4000000000"; }), "claims 4000000000 elements"},
        // Twenty thousand placements of one triangle: far more records than a document of 0.4 MB may make.
        {"placements beyond the budget", with([](CDocumentParts& p) {
             std::string children, nodes;
             for (int i = 1; i <= 20000; ++i) {
                 if (i > 1) children.push_back(',');
                 children.append(std::to_string(i));
                 nodes.append(",{\"mesh\":0}");
             }
             p.m_nodes = "[{\"children\":[" + children + "]}" + nodes + "]";
         }),
         "more memory than its size allows"},
        {"URI leaving the folder", with([](CDocumentParts& p) { p.m_bufferUri = "../tri.bin"; }), "leaves the model's folder"},
        {"URI leaving by a backslash", with([](CDocumentParts& p) { p.m_bufferUri = "sub\\\\..\\\\..\\\\tri.bin"; }), "leaves the model's folder"},
        {"URI naming a FIFO", with([](CDocumentParts& p) { p.m_bufferUri = "pipe.bin"; }), "other than a regular file"},
        {"deep nesting", with([](CDocumentParts& p) { p.m_extra = ", \"extras\": " + std::string(200, '[') + std::string(200, ']'); }),
         "nests deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(Import("doc.gltf", Document(c.parts)).m_problem, HasSubstr(c.message));
    }
}

// A .glb of the sound document with its buffer in the BIN chunk; `change` spoils the bytes.
std::string Glb(const std::function<void(std::string&)>& change = nullptr) {
    std::string json = Document(CDocumentParts());
    json.replace(json.find(R"("uri": "tri.bin", )"), std::strlen(R"("uri": "tri.bin", )"), "");
    while (json.size() % 4 != 0) json.push_back(' ');
    const std::string bin = TriangleBytes();
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string glb = u32(0x46546C67) + u32(2) + u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size())) +
                      u32(static_cast<uint32_t>(json.size())) + u32(0x4E4F534A) + json + u32(static_cast<uint32_t>(bin.size())) +
                      u32(0x004E4942) + bin;
    if (change) change(glb);
    return glb;
}

TEST_F(GltfHostile, GlbChunkLengthsThatLie) {
    {
        Write("sound.glb", Glb());
        CModelData model;
        gltf::CGltfReport report;
        ASSERT_TRUE(gltf::ImportGltf(&model, (m_dir / "sound.glb").u16string(), &report)) << report.m_problem;
    }
    auto setU32 = [](std::string& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"total length", [&](std::string& b) { setU32(b, 8, 1u << 30); }, "gives a length of"},
        {"JSON chunk", [&](std::string& b) { setU32(b, 12, 0xFFFFFFF0u); }, "JSON chunk's length"},
        // The BIN chunk's length without its 8-byte header fits; with it, not.
        {"BIN chunk", [&](std::string& b) {
             uint32_t jsonLength;
             std::memcpy(&jsonLength, b.data() + 12, 4);
             setU32(b, 20 + jsonLength, static_cast<uint32_t>(b.size() - 20 - jsonLength));
         }, "BIN chunk's length"},
        {"cut short", [](std::string& b) { b.resize(b.size() - 8); }, "gives a length of"},
        {"header only", [](std::string& b) { b.resize(12); }, "shorter than a .glb header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(Import("doc.glb", Glb(c.change)).m_problem, HasSubstr(c.message));
    }
}

// The BIN chunk's buffer is read from the import's own copy of the file; its
// length is still the one the JSON gives, and the views are held to it.
TEST_F(GltfHostile, GlbBufferHoldsItsViewsToItsOwnLength) {
    {
        Write("sound.glb", Glb());
        CModelData model;
        ASSERT_TRUE(gltf::ImportGltf(&model, (m_dir / "sound.glb").u16string()));
        const CGeometry* geometry = model.m_geometries->PointerAt<CGeometry>(0);
        const CFloatArray* positions = geometry->m_floatArrays->PointerAt<CFloatArray>(0);
        ASSERT_EQ(positions->m_values->m_count, 3);
        EXPECT_EQ(positions->m_values->GetAs<float>(1)[0], 1.0f);  // (1, 0, 0): the BIN chunk's second vertex
    }
    // Same-length edits of the buffer's "byteLength": 44.
    auto length = [](const char* value) {
        return [value](std::string& b) { b.replace(b.find(R"("byteLength": 44})"), 17, std::string(R"("byteLength": )") + value + "}"); };
    };
    EXPECT_THAT(Import("short.glb", Glb(length("36"))).m_problem, HasSubstr("reaches past the end of its buffer"));
    EXPECT_THAT(Import("long.glb", Glb(length("48"))).m_problem, HasSubstr("not a readable glTF document"));
}

}  // namespace
