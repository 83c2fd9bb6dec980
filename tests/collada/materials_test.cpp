// The material of each shading model an exporter writes (phong, blinn,
// lambert, constant), as the documents of tests/data/collada/materials give
// them: colour or texture, always opaque, grey when the effect has no usable
// colour, and a notice for a number that does not parse.
#include "ColladaTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Contains;

TEST(ColladaMaterials, EachShadingModelGivesItsColour) {
    struct Case {
        const char* file;
        const char16_t* texture;
        std::vector<float> diffuse;
        std::vector<float> emission;
        const char* notice;  // a notice that must be among the report's; null for none at all
    };
    const Case cases[] = {
        {"blinn_color.dae", u"", {0.9f, 0.45f, 0.1f, 1}, {0, 0, 0, 0}, nullptr},
        {"blinn_texture.dae", u"checker_png", {1, 1, 1, 1}, {0, 0, 0, 0}, nullptr},
        {"constant.dae", u"", {0.1f, 0.8f, 0.3f, 1}, {0.1f, 0.8f, 0.3f, 1}, nullptr},
        // Alpha 0 in the diffuse colour of an opaque material: the colour shows.
        {"alpha_zero_opaque.dae", u"", {0.15f, 0.3f, 0.9f, 1}, {0, 0, 0, 0}, nullptr},
        // "0,800000": the colour is not used, the material is grey, and the modder hears why;
        // the unit "0,01" is taken as a metre, with a notice too.
        {"localized_numbers.dae", u"", {0.6f, 0.6f, 0.6f, 1}, {0, 0, 0, 0}, "is not a list of three or four numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CModelData model;
        collada::CColladaReport report;
        ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture(std::string("materials/") + c.file), &report)) << report.m_problem;
        ASSERT_EQ(model.m_materials->m_count, 1);
        const CMaterial* material = At<CMaterial>(model.m_materials, 0);
        EXPECT_EQ(material->m_textureName.View(), c.texture);
        EXPECT_THAT(material->m_diffuse, ElementsAreArray(c.diffuse));
        EXPECT_THAT(material->m_emission, ElementsAreArray(c.emission));
        // The quad's polygons name the material through bind_material.
        ASSERT_EQ(model.m_geometries->m_count, 1);
        EXPECT_EQ(At<CPolygonData>(At<CGeometry>(model.m_geometries, 0)->m_polygons, 0)->m_materialId.View(), material->m_name.View());
        if (c.notice == nullptr) EXPECT_THAT(report.m_notices, IsEmpty());
        else EXPECT_THAT(report.m_notices, Contains(HasSubstr(c.notice)));
    }
}

TEST(ColladaMaterials, LocalizedUnitIsTakenAsAMetreWithANotice) {
    CModelData model;
    collada::CColladaReport report;
    ASSERT_TRUE(collada::ImportCollada(&model, ColladaFixture("materials/localized_numbers.dae"), &report));
    EXPECT_THAT(report.m_notices, Contains(HasSubstr("\"0,01\" is not a positive number")));
    const CFloatArray* positions = At<CFloatArray>(At<CGeometry>(model.m_geometries, 0)->m_floatArrays, 0);
    EXPECT_EQ(positions->Tuple(1)[0], 1.0f);  // not scaled by 0 nor by 0.01
}

TEST(ColladaMaterials, EffectWithoutColourIsGrey) {
    CTempDir dir;
    CModelData model;
    collada::CColladaReport report = ImportBody(dir, model, R"(
      <library_effects><effect id="fx"><profile_COMMON><technique sid="t"><blinn>
        <specular><color>1 1 1 1</color></specular></blinn></technique></profile_COMMON></effect></library_effects>
      <library_materials><material id="m"><instance_effect url="#fx"/></material></library_materials>)");
    ASSERT_TRUE(report.m_complete) << report.m_problem;
    ASSERT_EQ(model.m_materials->m_count, 1);
    EXPECT_THAT(At<CMaterial>(model.m_materials, 0)->m_diffuse, ElementsAreArray({0.6f, 0.6f, 0.6f, 1.0f}));
}

}  // namespace
