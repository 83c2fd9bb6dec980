// The memory bound of one read: whatever a file holds, reading it keeps at
// most READ_BUDGET_FLOOR + READ_BUDGET_PER_FILE_BYTE x (file size) bytes of
// heap at any moment. Each hostile file below repeats one cheap block that
// makes one kind of record, far past what the budget pays for, and the heap
// the read holds is measured (this executable counts every operator new).
// A record type whose charge is less than what it allocates passes the bound
// here, so every record type the readers make has a case.
#include "assets/AnimationFileReader.h"
#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "assets/LineReader.h"
#include "assets/ModelFileReader.h"

#include "AllocationCounter.h"
#include "AssetTestFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace assets;

namespace {

enum class Format { MDL, ANI, CDR };

struct HostileCase {
    const char* name;
    Format format;
    std::string prefix;
    std::string block;   // repeated until the file is about FILE_SIZE bytes
    std::string suffix;  // closes what the prefix opened
};

constexpr size_t FILE_SIZE = size_t{3} << 20;

std::string BoneArrayLine() {
    std::string line = "BONE_ARRAY\n";
    for (int i = 0; i < 20000; ++i) line += "b ";
    return line + "\n";
}

const HostileCase CASES[] = {
    {"materials", Format::MDL, "", "MATERIAL_BEGIN\nMATERIAL_END\n", ""},
    {"textures", Format::MDL, "", "TEXTURE_BEGIN\nTEXTURE_END\n", ""},
    {"geometries", Format::MDL, "", "GEOMETRY_BEGIN\nGEOMETRY_END\n", ""},
    {"empty polygon blocks", Format::MDL, "GEOMETRY_BEGIN\n", "POLYGON_DATA_BEGIN\nPOLYGON_DATA_END\n",
     "GEOMETRY_END\n"},
    {"polygon blocks naming texture coordinates", Format::MDL, "GEOMETRY_BEGIN\n",
     "POLYGON_DATA_BEGIN\nTEX_ID_COUNT 1\nu\nPOLYGON_DATA_END\n", "GEOMETRY_END\n"},
    {"index lines", Format::MDL, "GEOMETRY_BEGIN\n",
     "POLYGON_DATA_BEGIN\nVERTEX_INDEX_COUNT 1\n0\nNORMAL_INDEX_COUNT 1\n0\nPOLYGON_DATA_END\n", "GEOMETRY_END\n"},
    {"float arrays of claimed size", Format::MDL, "GEOMETRY_BEGIN\n",
     "FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 4\nFLOAT_ARRAY_COUNT 9999\nFLOAT_ARRAY\n\nFLOAT_ARRAY_END\n",
     "GEOMETRY_END\n"},
    {"weights tables of claimed size", Format::MDL, "",
     "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 99999\nAPPLY_BONE_NUM 8\n\nWEIGHTS_END\nGEOMETRY_END\n", ""},
    {"palette bones", Format::MDL, "", BoneArrayLine(), ""},
    {"bone trees", Format::MDL, "", "BONE\nBONE_NAME b\nCHILD_COUNT 0\n", ""},
    {"nested bones", Format::MDL, "BONE\n", "BONE_NAME b\nCHILD_COUNT 1\n", "BONE_NAME leaf\nCHILD_COUNT 0\n"},
    {"tracks", Format::ANI, "", "ANIMATION_BEGIN\nANIMATION_END\n", ""},
    {"tracks with a key", Format::ANI, "",
     "ANIMATION_BEGIN\nKEY_TIME\n0\nPOSE_MATRIX\n1\nPOSE_MATRIX_END\nANIMATION_END\n", ""},
    {"colliders", Format::CDR, "", "GEOMETRY_BEGIN\nGEOMETRY_END\n", ""},
    {"collider polygon blocks", Format::CDR, "GEOMETRY_BEGIN\n", "POLYGON_DATA_BEGIN\nPOLYGON_DATA_END\n",
     "GEOMETRY_END\n"},
    {"collider float arrays", Format::CDR, "GEOMETRY_BEGIN\n",
     "FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 2\nFLOAT_ARRAY_COUNT 9999\nFLOAT_ARRAY\n\nFLOAT_ARRAY_END\n",
     "GEOMETRY_END\n"},
};

// The sentinel after the repeated blocks: read only when the budget let the
// read reach the end of the file.
std::string Sentinel(Format format) { return format == Format::ANI ? "ANIMATION_ID\nend\n" : "MODEL_ID\nend\n"; }

// Reads the file with the reader of its format; true when the read reached
// the sentinel at the end.
bool ReadToTheEnd(Format format, const std::u16string& path) {
    switch (format) {
        case Format::MDL: {
            CModelData model;
            EXPECT_TRUE(ReadModelFile(&model, path));
            return model.m_modelId.Equals(u"end");
        }
        case Format::ANI: {
            CModelData model;
            EXPECT_TRUE(ReadAnimationFile(&model, path));
            return model.m_animations->m_count == 1 &&
                   model.m_animations->PointerAt<CAnimation>(0)->m_id.Equals(u"end");
        }
        case Format::CDR: {
            CColliderSet set;
            EXPECT_TRUE(ReadColliderFile(&set, path));
            return set.m_name.Equals(u"end");
        }
    }
    return false;
}

TEST(ReadMemoryBound, HostileFilesOfEveryRecordKindStayWithinTheBound) {
    for (const HostileCase& test : CASES) {
        SCOPED_TRACE(test.name);
        std::string text = test.prefix;
        while (text.size() < FILE_SIZE) text += test.block;
        text += test.suffix + Sentinel(test.format);
        CTempFile file("hostile", text);
        const int64_t bound = READ_BUDGET_FLOOR + READ_BUDGET_PER_FILE_BYTE * static_cast<int64_t>(text.size());

        allocation_counter::CPeakWatch watch;
        bool reachedTheEnd = ReadToTheEnd(test.format, file.Path());
        const int64_t peak = watch.PeakAboveStart();

        EXPECT_LE(peak, bound) << "peak " << (peak >> 20) << " MiB, bound " << (bound >> 20) << " MiB";
        // The file asks for more than the bound, so the read must have been cut.
        EXPECT_FALSE(reachedTheEnd) << "the case no longer reaches the budget";
        EXPECT_GT(peak, bound / 2) << "the budget let the read use most of it";
    }
}

// Well-formed data is charged what it holds, not refused: a model of many
// materials and a large float array reads to its end.
TEST(ReadMemoryBound, WellFormedFilesReadToTheEnd) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "MATERIAL_BEGIN\nMATERIAL_NAME m" + std::to_string(i) + "\nMATERIAL_END\n";
    text += "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 3\nFLOAT_ARRAY_COUNT 200000\nFLOAT_ARRAY\n";
    for (int i = 0; i < 600000; ++i) text += "0.5 ";
    text += "\nFLOAT_ARRAY_END\nGEOMETRY_END\n" + Sentinel(Format::MDL);
    CTempFile file("well_formed.mdl", text);
    EXPECT_TRUE(ReadToTheEnd(Format::MDL, file.Path()));
}

}  // namespace
