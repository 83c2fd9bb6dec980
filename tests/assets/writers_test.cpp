// The .mdl, .ani and .cdr writers: what they write reads back exactly, every
// reader fixture survives a write and a read, and what the formats cannot
// hold is changed in a way that keeps the file readable and is noted.
#include "assets/AnimationFileReader.h"
#include "assets/AnimationFileWriter.h"
#include "assets/ColliderFileReader.h"
#include "assets/ColliderFileWriter.h"
#include "assets/FormatWriter.h"
#include "assets/ModelFileReader.h"
#include "assets/ModelFileWriter.h"
#include "core/Numbers.h"

#include "AssetTestFiles.h"
#include "ModelEquality.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using namespace assets;

namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

// Reads the whole file in binary mode, so line ends and multibyte names come back byte for byte
// for the searches below.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts each note on its own line, so a failure message shows every note.
std::string Joined(const CWriteNotes& notes) {
    std::string all;
    for (const std::string& message : notes.m_messages) all += message + "\n";
    return all;
}

// Lists the fixture directory and keeps names whose extension, dot included, matches. The names
// are sorted because directory_iterator gives no fixed order, which keeps runs repeatable.
std::vector<std::string> FixturesEndingIn(std::string_view extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QR_TEST_DATA_DIR) / "assets"))
        if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Covers signed zeros, the smallest normal and a denormal, FLT_MAX, 2^24, infinities, and values
// with no short decimal form.
TEST(FormatWriter, FloatsTakeTheShortestFormThatReadsBackToTheSameFloat) {
    const float cases[] = {0.1f, 0.3f, 1.0f / 3.0f, -0.0f, 0.0f, 1e-7f, 123456792.0f, FLT_MAX, -FLT_MAX, FLT_MIN,
                           1e-45f /* denormal */, 16777216.0f, 2.00001f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 0.00001f, 7.0e-39f};
    for (float value : cases) {
        std::string text;
        CFormatWriter::AppendFloat(text, value);
        float back = static_cast<float>(numbers::ParseFloat(text));
        // Compares bit patterns rather than values, so -0.0 written as 0 would fail; EXPECT_EQ on
        // floats would count them equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value)) << text;
    }
    std::string text;
    CFormatWriter::AppendFloat(text, 0.1f);
    // The shortest form that restores the float, not its full decimal expansion.
    EXPECT_EQ(text, "0.1");
    text.clear();
    CFormatWriter::AppendFloat(text, std::nanf(""));
    // For NaN, only the fact that some NaN reads back is checked; its bits are not compared.
    EXPECT_TRUE(std::isnan(static_cast<float>(numbers::ParseFloat(text))));
}

// Starts at the smallest positive denormal and stops below 0x7F800000, the pattern of positive
// infinity, so every value tried is positive and finite.
TEST(FormatWriter, EveryFloatOfARangeReadsBack) {
    // A sweep of bit patterns over many exponents, including the ones whose
    // shortest decimal form lies close to the halfway point between floats.
    for (uint32_t bits = 0x00000001; bits < 0x7F800000; bits += 0x000F4243) {
        float value = std::bit_cast<float>(bits);
        std::string text;
        CFormatWriter::AppendFloat(text, value);
        // ASSERT stops at the first float that fails, so one error does not flood the output.
        ASSERT_EQ(std::bit_cast<uint32_t>(static_cast<float>(numbers::ParseFloat(text))), bits) << text;
    }
}

// FileBoneIndex picks the number to write so that the reader's parse plus 0.00001f gives the
// stored float back.
TEST(FormatWriter, BoneIndicesAreWrittenSoThatTheReadersBiasRestoresThem) {
    struct Case {
        float stored;
        float expectedWritten;  // NAN: any value that restores it
    };
    const Case cases[] = {
        {2.0f + 0.00001f, 2.0f},  // read from a .mdl: the file's own number
        {0.0f + 0.00001f, 0.0f},
        {59.0f + 0.00001f, 59.0f},
        {2.0f, NAN},  // imported: a value that gives exactly 2 back
        {0.0f, NAN},
        {7.5f, NAN},
        {1000.0f, NAN},
    };
    for (const Case& c : cases) {
        float written = CFormatWriter::FileBoneIndex(c.stored);
        std::string text;
        CFormatWriter::AppendFloat(text, written);
        // Copies what the reader does: parse the text, then add the bias.
        float read = static_cast<float>(numbers::ParseFloat(text)) + 0.00001f;
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(c.stored)) << c.stored << " as " << text;
        // NaN marks the cases where only the restoring is checked, not the written number itself.
        if (!std::isnan(c.expectedWritten)) {
            EXPECT_EQ(written, c.expectedWritten);
        }
    }
}

// Every reader fixture: read, write, read again; the two models are the same.
TEST(WriteModelFile, EveryModelFixtureReadsBackTheSame) {
    // Each written copy takes its fixture's name inside a fresh temporary directory.
    CTempDir dir;
    for (const std::string& name : FixturesEndingIn(".mdl")) {
        SCOPED_TRACE(name);
        CModelData original;
        ASSERT_TRUE(ReadModelFile(&original, FixturePath(name)));
        CWriteNotes notes;
        std::u16string written = (dir / name).u16string();
        ASSERT_TRUE(WriteModelFile(original, written, &notes));
        // The fixtures need no renaming, so any note here means the writer changed something.
        EXPECT_THAT(notes.m_messages, IsEmpty()) << Joined(notes);
        CModelData copy;
        ASSERT_TRUE(ReadModelFile(&copy, written));
        CModelDifferences differences;
        // Models fills m_found with each difference it meets; an empty list means the two read
        // back the same.
        differences.Models(original, copy);
        EXPECT_THAT(differences.m_found, IsEmpty()) << ::testing::PrintToString(differences.m_found);
    }
}

TEST(WriteColliderFile, EveryColliderFixtureReadsBackTheSame) {
    CTempDir dir;
    for (const std::string& name : FixturesEndingIn(".cdr")) {
        SCOPED_TRACE(name);
        CColliderSet original;
        ASSERT_TRUE(ReadColliderFile(&original, FixturePath(name)));
        CWriteNotes notes;
        std::u16string written = (dir / name).u16string();
        ASSERT_TRUE(WriteColliderFile(original, written, &notes));
        EXPECT_THAT(notes.m_messages, IsEmpty()) << Joined(notes);
        CColliderSet copy;
        ASSERT_TRUE(ReadColliderFile(&copy, written));
        CModelDifferences differences;
        differences.Colliders(original, copy);
        EXPECT_THAT(differences.m_found, IsEmpty()) << ::testing::PrintToString(differences.m_found);
    }
}

// Each clip fixture is read into a model (renamed as the clip wants where
// needed), written, and read into a second copy of that model.
TEST(WriteAnimationFile, EveryClipFixtureReadsBackTheSame) {
    // Pairs each clip fixture with the model it is read into.
    CTempDir dir;
    struct Case {
        const char* clip;
        const char* model;
        const char16_t* modelId;  // null: the model's own
    };
    const Case fixtures[] = {{"walk.ani", "small_model.mdl", nullptr},
                             {"loose_keys.ani", "small_model.mdl", nullptr},
                             {"other_model.ani", "small_model.mdl", u"model2"},
                             {"cp932_names.ani", "cp932_names.mdl", nullptr}};
    // The table must cover every .ani fixture, so a new clip fixture fails here until it gets a
    // row.
    ASSERT_THAT(FixturesEndingIn(".ani"), SizeIs(std::size(fixtures)));
    for (const Case& c : fixtures) {
        SCOPED_TRACE(c.clip);
        CModelData original;
        CModelData copy;
        // Both models come from the same file, so the written clip is read into a model that
        // matches the one it was written from.
        for (CModelData* model : {&original, &copy}) {
            ASSERT_TRUE(ReadModelFile(model, FixturePath(c.model)));
            // Overrides the model id for a clip that names another model.
            if (c.modelId) model->m_modelId.Assign(c.modelId);
        }
        ASSERT_TRUE(ReadAnimationFile(&original, FixturePath(c.clip)));
        // ReadAnimationFile appends the clip, so the last animation is the one just read.
        const CAnimation* clip = original.m_animations->PointerAt<CAnimation>(original.m_animations->m_count - 1);
        CWriteNotes notes;
        std::u16string written = (dir / c.clip).u16string();
        ASSERT_TRUE(WriteAnimationFile(original, *clip, written, &notes));
        EXPECT_THAT(notes.m_messages, IsEmpty()) << Joined(notes);
        // Reading the written clip into copy must give the same animations that original got from
        // the fixture.
        ASSERT_TRUE(ReadAnimationFile(&copy, written));
        CModelDifferences differences;
        differences.Models(original, copy);
        EXPECT_THAT(differences.m_found, IsEmpty()) << ::testing::PrintToString(differences.m_found);
    }
}

// A model built in memory as an importer makes it: names from another tool
// (CP932 text, separators, an over-long name), weights with plain bone
// indices, a palette too long for one line, a clip with many keys.
class CImportedModel {
public:
    CModelData m_model;

    CImportedModel() {
        m_model.m_modelId.Assign(u"まぶ1.43a");
        CMaterial* material = new CMaterial();
        // Spaces, brackets and angle brackets in a name must be replaced when written.
        material->m_name.Assign(u"skin [red] <1>");
        material->m_diffuse[0] = 0.8f;
        material->m_diffuse[3] = 1.0f;
        m_model.m_materials->AppendPointer(material);
        CMaterial* longName = new CMaterial();
        // 1023 characters, more than the writer keeps; the test below expects it cut to 1009.
        longName->m_name.Assign(std::u16string(1023, u'x'));
        longName->m_textureName.Assign(u"tex");
        m_model.m_materials->AppendPointer(longName);

        CGeometry* geometry = new CGeometry();
        geometry->m_id.Assign(u"体");
        geometry->m_vertexCount = 2;
        geometry->m_weightCount = 2;
        // The trailing () zero-fills both rows; only three pairs are then set.
        geometry->m_weights = new CBoneWeight[2 * BONE_PAIRS_PER_ROW]();
        // Plain bone indices with no reader bias, so FileBoneIndex must find numbers that restore
        // them exactly.
        geometry->m_weights[0] = {1.0f, 0.75f};
        geometry->m_weights[1] = {0.0f, 0.25f};
        geometry->m_weights[BONE_PAIRS_PER_ROW] = {2999.0f, 1.0f};
        CPolygonData* polygons = new CPolygonData();
        polygons->m_materialId.Assign(u"skin [red] <1>");
        CText uv;
        uv.Assign(u"uv set");
        // A texture coordinate source id with a space, which the writer turns into an underscore.
        polygons->AppendTexcoordSourceId(uv);
        geometry->m_polygons->AppendPointer(polygons);
        m_model.m_geometries->AppendPointer(geometry);

        CBone* parent = nullptr;
        // Each bone is both in the palette and linked into the chain, so the palette of 3000 long
        // names overflows one line.
        for (int i = 0; i < 3000; ++i) {
            CBone* bone = new CBone();
            std::string name = "joint_with_a_long_name_" + std::to_string(i);
            bone->m_name.Assign(std::u16string(name.begin(), name.end()));
            bone->m_id.Assign(bone->m_name.View());
            bone->m_type = 2;
            // Index 12 of each joint matrix differs from bone to bone, so a mix-up of bones would
            // show as a difference.
            bone->m_jointMatrix[12] = 0.1f * static_cast<float>(i);
            bone->m_parent = parent;
            if (parent) parent->m_children->AppendPointer(bone);
            else m_model.m_boneRoots->AppendPointer(bone);
            m_model.m_bones->AppendPointer(bone);
            parent = bone;  // a chain 3000 deep
        }

        CAnimation* clip = new CAnimation();
        clip->m_id.Assign(u"ColladaAnim_001");
        CAnimationTrack* track = new CAnimationTrack();
        track->m_target.Assign(u"joint_with_a_long_name_7");
        // The track is bound to its bone by id, as a reader would bind it.
        track->m_bone = m_model.FindBoneById(track->m_target.View());
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // 6000 keys, each with its own time and pose, are too many for one KEY_TIME line.
        for (int key = 0; key < 6000; ++key) {
            float time = static_cast<float>(key) / 30.0f;
            track->m_keyTimes->AppendValue(time);
            matrix[12] = time;
            track->m_poseMatrices->Append(matrix);
        }
        clip->m_tracks->AppendPointer(track);
        m_model.m_animations->AppendPointer(clip);
    }
};

TEST(WriteModelFile, ImportedModelReadsBackWithItsNamesMadeWritable) {
    CTempDir dir;
    CImportedModel imported;
    CWriteNotes notes;
    ASSERT_TRUE(WriteModelFile(imported.m_model, (dir / "m.mdl").u16string(), &notes));
    ASSERT_TRUE(WriteAnimationFile(imported.m_model, *imported.m_model.m_animations->PointerAt<CAnimation>(0),
                                   (dir / "m.ani").u16string(), &notes));
    // The separators of the material name (written twice) and the cut long name are noted.
    EXPECT_THAT(notes.m_messages, SizeIs(4)) << Joined(notes);

    CModelData copy;
    ASSERT_TRUE(ReadModelFile(&copy, (dir / "m.mdl").u16string()));
    ASSERT_TRUE(ReadAnimationFile(&copy, (dir / "m.ani").u16string()));
    EXPECT_EQ(copy.m_modelId.View(), u"まぶ1.43a");
    ASSERT_EQ(copy.m_materials->m_count, 2);
    // Each of the space, '[', ']', '<' and '>' became '_': "skin [red] <1>" reads back as
    // "skin__red___1_".
    EXPECT_EQ(copy.m_materials->PointerAt<CMaterial>(0)->m_name.View(), u"skin__red___1_");
    // The polygon block's material id is renamed the same way, so it still matches its material.
    EXPECT_EQ(copy.m_geometries->PointerAt<CGeometry>(0)->m_polygons->PointerAt<CPolygonData>(0)->m_materialId.View(),
              u"skin__red___1_");
    // The cut name leaves the rest of its block intact.
    EXPECT_EQ(copy.m_materials->PointerAt<CMaterial>(1)->m_name.View().size(), 1023u - 14u);
    // The texture name that follows the cut name in the block still reads back.
    EXPECT_EQ(copy.m_materials->PointerAt<CMaterial>(1)->m_textureName.View(), u"tex");

    // Everything else is the same; the renamed names are the only differences.
    imported.m_model.m_materials->PointerAt<CMaterial>(0)->m_name.Assign(u"skin__red___1_");
    // 1023 - 14 = 1009 characters, the length the cut name reads back with.
    imported.m_model.m_materials->PointerAt<CMaterial>(1)->m_name.Assign(std::u16string(1023 - 14, u'x'));
    CPolygonData* polygons = imported.m_model.m_geometries->PointerAt<CGeometry>(0)->m_polygons->PointerAt<CPolygonData>(0);
    polygons->m_materialId.Assign(u"skin__red___1_");
    // TexcoordSourceId gives a const pointer, so const_cast is needed to rename the id in place to
    // the underscored form written to the file.
    const_cast<CText*>(polygons->TexcoordSourceId(0))->Assign(u"uv_set");
    CModelDifferences differences;
    differences.Models(imported.m_model, copy);
    EXPECT_THAT(differences.m_found, IsEmpty()) << ::testing::PrintToString(differences.m_found);

    // The palette and the key times did not fit one line each.
    std::string text = FileText(dir / "m.mdl");
    size_t lines = 0;
    // Counts BONE_ARRAY headers; more than one means the palette was split over several lines.
    for (size_t at = text.find("BONE_ARRAY\n"); at != std::string::npos; at = text.find("BONE_ARRAY\n", at + 1)) {
        ++lines;
    }
    EXPECT_GT(lines, 1u);
    // A second KEY_TIME after the first means the 6000 key times were split as well.
    EXPECT_NE(FileText(dir / "m.ani").find("KEY_TIME", FileText(dir / "m.ani").find("KEY_TIME") + 1), std::string::npos);
}

// Two-byte CP932 characters whose second byte is '[', ']' or '\\' (ソ ー ゾ 表)
// are written as they are and read back whole wherever a name stands.
TEST(WriteModelFile, Cp932NamesWhoseTrailBytesLookLikeSeparators) {
    CTempDir dir;
    // Each of these characters has a second byte that equals a separator.
    const std::u16string name = u"ソーゾ表";
    CModelData model;
    model.m_modelId.Assign(name);
    CMaterial* material = new CMaterial();
    material->m_name.Assign(name);
    material->m_textureName.Assign(name);
    model.m_materials->AppendPointer(material);
    CTexture* texture = new CTexture();
    texture->m_id.Assign(name);
    texture->m_fileName.Assign(name + u".png");
    model.m_textures->AppendPointer(texture);
    CGeometry* geometry = new CGeometry();
    geometry->m_id.Assign(name);
    CPolygonData* polygons = new CPolygonData();
    polygons->m_materialId.Assign(name);
    polygons->m_vertexSourceId.Assign(name);
    CText id;
    id.Assign(name);
    polygons->AppendTexcoordSourceId(id);
    geometry->m_polygons->AppendPointer(polygons);
    model.m_geometries->AppendPointer(geometry);
    CBone* bone = new CBone();
    bone->m_name.Assign(name);
    bone->m_id.Assign(name);
    model.m_bones->AppendPointer(bone);
    model.m_boneRoots->AppendPointer(bone);
    CAnimation* clip = new CAnimation();
    clip->m_id.Assign(name);
    CAnimationTrack* track = new CAnimationTrack();
    track->m_target.Assign(name);
    track->m_bone = bone;
    clip->m_tracks->AppendPointer(track);
    model.m_animations->AppendPointer(clip);

    CWriteNotes notes;
    ASSERT_TRUE(WriteModelFile(model, (dir / "m.mdl").u16string(), &notes));
    ASSERT_TRUE(WriteAnimationFile(model, *clip, (dir / "m.ani").u16string(), &notes));
    // These names need no change, so no note is expected.
    EXPECT_THAT(notes.m_messages, IsEmpty()) << Joined(notes);
    CModelData copy;
    ASSERT_TRUE(ReadModelFile(&copy, (dir / "m.mdl").u16string()));
    ASSERT_TRUE(ReadAnimationFile(&copy, (dir / "m.ani").u16string()));
    CModelDifferences differences;
    differences.Models(model, copy);
    EXPECT_THAT(differences.m_found, IsEmpty()) << ::testing::PrintToString(differences.m_found);
}

// The file is still written even though the format cannot hold both bones as they are; exactly two
// notes are expected.
TEST(WriteModelFile, NotesWhatTheFormatCannotHold) {
    CTempDir dir;
    CModelData model;
    CBone* outside = new CBone();  // in the palette, not in the tree, with an id
    outside->m_name.Assign(u"loose");
    outside->m_id.Assign(u"loose_id");
    model.m_bones->AppendPointer(outside);
    CBone* unnamed = new CBone();  // a palette bone without a name
    model.m_bones->AppendPointer(unnamed);
    CWriteNotes notes;
    ASSERT_TRUE(WriteModelFile(model, (dir / "m.mdl").u16string(), &notes));
    EXPECT_THAT(notes.m_messages, SizeIs(2)) << Joined(notes);
}

// Each writer returns false when its target cannot be opened; the notes argument is left out here.
TEST(Writers, FalseWhenTheFileCannotBeWritten) {
    CTempDir dir;
    CModelData model;
    CColliderSet set;
    CAnimation clip;
    // A path inside a folder that does not exist.
    std::u16string intoMissingFolder = (dir / "no_such_folder" / "x").u16string();
    EXPECT_FALSE(WriteModelFile(model, intoMissingFolder));
    EXPECT_FALSE(WriteAnimationFile(model, clip, intoMissingFolder));
    EXPECT_FALSE(WriteColliderFile(set, intoMissingFolder));
    EXPECT_FALSE(WriteModelFile(model, dir.Path().u16string()));  // a directory
}

}  // namespace
