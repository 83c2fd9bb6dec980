// Render models on the device: textures (decoded, bottom row first, BGRA),
// constant blocks with their slots, shared instances, and the slots given
// back when models go.
#include "GpuTestFixture.h"
#include "RenderTestScenes.h"
#include "RendererProbe.h"

#include <filesystem>

using namespace render_test;

namespace {

class CRenderModelGpu : public CGpuTest {
protected:
    void SetUp() override {
        CGpuTest::SetUp();
        m_dir = std::filesystem::temp_directory_path() / ("qr_textures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        CGpuTest::TearDown();
        std::filesystem::remove_all(m_dir);
    }
    void ReleaseScene() override {
        m_instance.reset();
        m_model.reset();
    }
    std::string File(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
    std::unique_ptr<CRenderModel> m_model, m_instance;
};

}  // namespace

TEST_F(CRenderModelGpu, TexturesLoadBottomRowFirstAndSlotsFollowTheBuildOrder) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    // 2 x 2: top row red, green; bottom row blue, white.
    ASSERT_TRUE(WriteBmp(File("quad.bmp"), 2, 2, [](int x, int y) {
        const std::uint32_t colors[2][2] = {{0xFF0000u, 0x00FF00u}, {0x0000FFu, 0xFFFFFFu}};
        return colors[y][x];
    }));
    ASSERT_TRUE(WriteBmp(File("plain.bmp"), 1, 1, [](int, int) { return 0x808080u; }));
    // Three materials: a texture that does not load, then two that do.
    auto model = MakeBox("BOX", 0.5f, 0.5f, 0.5f, {1, 1, 1}, File("missing.png"));
    AddMaterial(*model, "SECOND", {1, 1, 1}, File("quad.bmp"));
    AddMaterial(*model, "THIRD", {1, 1, 1}, File("plain.bmp"));
    CGeometry* geometry = model->m_geometries->PointerAt<CGeometry>(0);
    for (const char* material : {"SECOND", "THIRD"}) {
        CPolygonData* polygons = AddPolygons(*geometry, material, "POS", "NRM");
        for (int corner : {0, 1, 2}) {
            polygons->m_vertexIndices->AppendValue(static_cast<int32_t>(corner));
            polygons->m_normalIndices->AppendValue(0);
        }
    }
    m_model = Place(r, *model, 0, 0);

    ASSERT_EQ(m_model->m_textures.size(), 2u) << "the missing file is skipped";
    std::vector<std::uint64_t> textureSlots;
    for (const CGpuTexture& texture : m_model->m_textures) textureSlots.push_back(texture.Slot());
    EXPECT_EQ(textureSlots, (std::vector<std::uint64_t>{6, 7}));
    // Only textures take slots: every draw's blocks come from the frame's ring.
    for (std::uint64_t slot : {8u, 9u}) EXPECT_FALSE(r.Descriptors().IsUsed(slot)) << slot;
    const CRenderMesh* mesh = m_model->Mesh(0);
    EXPECT_EQ(mesh->Material(0)->m_textureSlot, NO_TEXTURE_SLOT);
    EXPECT_EQ(mesh->Material(1)->m_textureSlot, 6u);
    EXPECT_EQ(mesh->Material(2)->m_textureSlot, 7u);
    EXPECT_EQ(mesh->m_vertexBuffer->Size(), 24u * 112u);
    ASSERT_EQ(mesh->m_indexBuffers.size(), 3u);
    EXPECT_EQ(mesh->m_indexBuffers[0]->Size(), 36u * 4u);

    std::uint8_t texels[16];
    ASSERT_TRUE(m_model->m_textures[0].Image()->Read(texels));
    // B, G, R, A bytes; texture row 0 is the picture's bottom row (blue, white).
    const std::uint8_t expected[16] = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(texels, texels + 16), std::vector<std::uint8_t>(expected, expected + 16));

    // A shared instance takes no slot and draws the same meshes.
    m_instance = std::make_unique<CRenderModel>();
    m_instance->BuildSharedInstance(*m_model);
    ASSERT_TRUE(m_instance->BuildInstanceGpu(r));
    EXPECT_FALSE(r.Descriptors().IsUsed(8u));
    m_instance.reset();
    for (std::uint64_t slot : {6u, 7u}) EXPECT_TRUE(r.Descriptors().IsUsed(slot)) << "the source keeps " << slot;
    m_model.reset();
    for (std::uint64_t slot = 6; slot < 12; ++slot) EXPECT_FALSE(r.Descriptors().IsUsed(slot)) << slot;
}

TEST_F(CRenderModelGpu, EachDrawReadsTheBlocksWrittenForItAndTheRingStartsOverEveryFrame) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    auto red = MakeBox("RED", 0.5f, 0.5f, 0.5f, {1, 0, 0});
    m_model = Place(r, *red, -1.0f, 0.0f);
    m_instance = std::make_unique<CRenderModel>();
    m_instance->BuildSharedInstance(*m_model);
    ASSERT_TRUE(m_instance->BuildInstanceGpu(r));
    m_instance->m_position[0] = 1.0f;  // the same box, one unit to the other side
    m_instance->UpdatePose();
    const float eye[3] = {0, -6, 3}, target[3] = {0, 0, 0};
    CCamera cam = MakeViewCamera(eye, target);
    std::size_t ringAfterFirst = 0;
    for (int frame = 0; frame < 2; ++frame) {
        RenderFrame(r, cam, {m_model.get(), m_instance.get()}, {});
        if (frame == 0) ringAfterFirst = CRendererProbe(r).RingUsed();
        // (The second frame keeps the scenery's shadow depths, so it draws less.)
        EXPECT_LE(CRendererProbe(r).RingUsed(), ringAfterFirst) << "the ring is reused, not grown";
    }
    platform::gdi::CBitmap picture;
    ASSERT_TRUE(r.ReadPresented(picture));
    // Both boxes show: the first draw's object block was not overwritten by
    // the second's, although both were written before the GPU ran them.
    auto isRed = [&](float x) {
        const float point[4] = {x, 0.0f, 0.5f, 1.0f};
        float view[4], clip[4];
        matrix::TransformRow(point, cam.ViewMatrix(), view);
        matrix::TransformRow(view, cam.ProjMatrix(), clip);
        int px = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * 1920.0f);
        int py = static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * 1080.0f);
        std::uint32_t pixel = picture.Pixel(px, py);
        return platform::gdi::RedOf(pixel) > platform::gdi::GreenOf(pixel) + 60;
    };
    EXPECT_TRUE(isRed(-1.0f));
    EXPECT_TRUE(isRed(1.0f));
    EXPECT_FALSE(isRed(0.0f));
}

// A model of 5,000 parts: every mesh draw takes its own constant blocks, far
// more than one 16 MiB chunk of the ring holds; the frame goes on in further
// chunks, so the last part draws as the first does.
TEST_F(CRenderModelGpu, FiveThousandPartsAllDraw) {
    CRenderer& r = StartRenderer();
    ASSERT_TRUE(r.HasDevice());
    constexpr int PARTS = 5000;
    auto model = MakeBox("PARTS", 0.5f, 0.5f, 0.5f, {0, 1, 0});
    AddMaterial(*model, "LAST_MAT", {1, 0, 0}, "");
    // Parts 1 .. 4998 are tiny boxes hidden inside the first; the last is red, beside it.
    for (int part = 1; part < PARTS; ++part) {
        auto box = part == PARTS - 1 ? MakeBox("LAST", 0.5f, 0.5f, 0.5f, {1, 0, 0}) : MakeBox("TINY", 0.01f, 0.01f, 0.01f, {0, 1, 0});
        CGeometry* geometry = box->m_geometries->PointerAt<CGeometry>(0);
        box->m_geometries->m_count = 0;  // taken over by `model`
        CPolygonData* polygons = geometry->m_polygons->PointerAt<CPolygonData>(0);
        polygons->m_materialId.Assign(part == PARTS - 1 ? u"LAST_MAT" : u"PARTS_MAT");
        if (part == PARTS - 1) {
            CFloatArray* positions = geometry->FindFloatArray(u"POS");
            for (int64_t i = 0; i < positions->m_values->m_count; ++i)
                reinterpret_cast<float*>(positions->m_values->Get(i))[0] += 2.0f;
        }
        model->m_geometries->AppendPointer(geometry);
    }
    ASSERT_EQ(model->m_geometries->m_count, PARTS);
    m_model = Place(r, *model, -1.0f, 0.0f);
    const float eye[3] = {0, -6, 3}, target[3] = {0, 0, 0};
    CCamera cam = MakeViewCamera(eye, target);
    RenderFrame(r, cam, {m_model.get()}, {});
    EXPECT_GT(CRendererProbe(r).RingChunk(), 0u) << "the frame needed more than one chunk";
    platform::gdi::CBitmap picture;
    ASSERT_TRUE(r.ReadPresented(picture));
    auto colourAt = [&](float x) {
        const float point[4] = {x, 0.0f, 0.5f, 1.0f};
        float view[4], clip[4];
        matrix::TransformRow(point, cam.ViewMatrix(), view);
        matrix::TransformRow(view, cam.ProjMatrix(), clip);
        int px = static_cast<int>((clip[0] / clip[3] * 0.5f + 0.5f) * 1920.0f);
        int py = static_cast<int>((0.5f - clip[1] / clip[3] * 0.5f) * 1080.0f);
        return picture.Pixel(px, py);
    };
    std::uint32_t first = colourAt(-1.0f), last = colourAt(1.0f);
    EXPECT_GT(platform::gdi::GreenOf(first), platform::gdi::RedOf(first) + 60) << "the first part";
    EXPECT_GT(platform::gdi::RedOf(last), platform::gdi::GreenOf(last) + 60) << "the 5,000th part";
}
