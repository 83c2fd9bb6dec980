/*
 * Builds the meshes of the field ("jimen"), the hut ("koya") and the fence ("saku") with a
 * CMeshBuilder. Before each batch of shapes, the code sets the material, UV rule and colour (or
 * colour function) that those shapes should use. The field is shaped around the ring of fences:
 * FenceReach samples the fences' collision slabs, RimFootRadius turns that into one cached foot
 * radius per segment, and FieldRingPoint maps (segment, radius) to positions shared by the ground,
 * the rim bank, the meadows and the decorations. A single fixed-seed linear congruential sequence
 * places the trees, rocks and flowers, so the scenery is the same on every build. Each builder
 * registers textures and then the materials that name them before filling geometry.
 */
#include "world_models.h"

#include "skeleton.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace assetgen {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float HILLS_START = 7.5f;  // the meadows beyond the rim top stay level up to here

// A small fixed-sequence generator: the scenery is the same on every build.
class CSequence {
public:
    explicit CSequence(uint32_t seed) : m_state(seed) {}
    float Next() {  // [0, 1)
        // A linear congruential step. uint32_t arithmetic wraps, so this is modulo 2^32.
        m_state = m_state * 1664525u + 1013904223u;
        // Uses the top 24 bits: the low bits of a power-of-two-modulus generator repeat with short
        // periods. Dividing by 2^24 gives [0, 1).
        return static_cast<float>(m_state >> 8) / 16777216.0f;
    }
    // The result is in [low, high); `high` itself is never reached.
    float Range(float low, float high) { return low + (high - low) * Next(); }

private:
    uint32_t m_state;
};

CRgba Tint(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Box mapping at the given scale, used for trunks, rocks and timber.
CUvRule BoxUv(float scale) {
    CUvRule rule;
    rule.m_mapping = UvMapping::Box;
    rule.m_boxScale = scale;
    return rule;
}

// Projects x onto u and y onto v. With a scale of 0.35, the texture repeats about every 2.9 units.
CUvRule GroundUv(float scale) {
    CUvRule rule;
    rule.m_mapping = UvMapping::Planar;
    rule.m_uAxis = {scale, 0, 0};
    rule.m_vAxis = {0, scale, 0};
    return rule;
}

// Gentle rolling hills outside the rim, rising with the distance.
float HillHeight(float x, float y, float radius) {
    // Inside HILLS_START, `rise` is 0 and the height is exactly RIM_HEIGHT, which matches the flat
    // rim top.
    float rise = std::fmax(0.0f, radius - HILLS_START);
    float rolling = 0.6f * std::sin(x * 0.37f + 1.3f) * std::cos(y * 0.29f - 0.4f) + 0.35f * std::sin(x * 0.83f - y * 0.61f);
    // The rolling term fades in over the first 4 units of rise and grows by 8% per unit. At radius
    // 9.5 (rise 2) it is weighted 0.5 × 1.16; at radius 13.5 (rise 6) the base is RIM_HEIGHT +
    // 1.32 and the weight is 1.48.
    return RIM_HEIGHT + rise * 0.22f + rolling * std::fmin(1.0f, rise / 4.0f) * (1.0f + rise * 0.08f);
}

// Soft variation of the grass colour, so the field is not one flat tone.
CRgba GrassTint(CVec3 p) {
    // `patch` stays within 0.1..0.9, so `light` stays within about 0.896..1.024. The smaller blue
    // factor warms the tint slightly.
    float patch = 0.5f + 0.25f * std::sin(p.x * 0.9f + 0.3f) * std::sin(p.y * 0.7f - 1.1f) +
                  0.15f * std::sin((p.x + p.y) * 2.1f);
    float light = 0.88f + 0.16f * patch;
    return Tint(light * 0.98f, light, light * 0.92f);
}

void AddTree(CMeshBuilder* mesh, CVec3 base, float height, float seedValue) {
    mesh->SetMaterial("wood");
    mesh->SetUv(BoxUv(2.0f));
    mesh->SetColor(Tint(0.8f, 0.75f, 0.7f));
    // The trunk starts 0.3 below the base, so it stays buried on a slope. For height 3 its radii
    // are 0.22 at the bottom and 0.14 at the top.
    mesh->AddTube(base - CVec3{0, 0, 0.3f}, base + CVec3{0, 0, height * 0.45f}, 0.16f * height / 3.0f + 0.06f,
                  0.1f * height / 3.0f + 0.04f, 6, false);
    mesh->SetMaterial("grass");
    mesh->SetUv(GroundUv(0.5f));
    // One random value in [0, 1) sets both the crown's shade (0.85..1.0) and, through the 0.45
    // threshold below, its shape.
    float hue = 0.85f + 0.15f * seedValue;
    mesh->SetColor(Tint(0.55f * hue, 0.8f * hue, 0.5f * hue));
    if (seedValue > 0.45f) {
        // A round broadleaf crown.
        mesh->AddEllipsoid(base + CVec3{0, 0, height * 0.7f}, CVec3{1, 1, 0.9f} * (height * 0.33f), 6, 10);
        // A smaller second ellipsoid, offset to one side and higher up, breaks the round outline.
        mesh->AddEllipsoid(base + CVec3{height * 0.12f, 0, height * 0.92f}, CVec3{1, 1, 0.9f} * (height * 0.22f), 5, 8);
    } else {
        // A fir: stacked cones.
        for (int tier = 0; tier < 3; ++tier) {
            // Three cones 0.38 × height tall, starting at 0.35, 0.57 and 0.79 of the height. They
            // overlap, and their base radius shrinks from 0.32 to 0.16 of the height as they rise.
            float z = height * (0.35f + 0.22f * static_cast<float>(tier));
            float radius = height * (0.32f - 0.08f * static_cast<float>(tier));
            mesh->AddTube(base + CVec3{0, 0, z}, base + CVec3{0, 0, z + height * 0.38f}, radius, 0.02f, 9, true);
        }
    }
}

void AddFlower(CMeshBuilder* mesh, CVec3 at, CRgba petals, float size) {
    mesh->SetColor(petals);
    // Five petals at 72° steps. Each is two triangles from a raised centre to the tip and to side
    // points 0.5 rad either side at half the size. Both triangles wind counter-clockwise seen from
    // above, and all points sit just above z = 0.
    for (int petal = 0; petal < 5; ++petal) {
        float a = static_cast<float>(petal) * 2.0f * PI / 5.0f;
        CVec3 tip = at + CVec3{std::cos(a) * size, std::sin(a) * size, 0.015f};
        CVec3 left = at + CVec3{std::cos(a + 0.5f) * size * 0.5f, std::sin(a + 0.5f) * size * 0.5f, 0.02f};
        CVec3 right = at + CVec3{std::cos(a - 0.5f) * size * 0.5f, std::sin(a - 0.5f) * size * 0.5f, 0.02f};
        mesh->AddTriangle(at + CVec3{0, 0, 0.025f}, right, tip);
        mesh->AddTriangle(at + CVec3{0, 0, 0.025f}, tip, left);
    }
    mesh->SetColor(Tint(1.0f, 0.85f, 0.25f));
    // The yellow centre is drawn over the petals' raised middle.
    mesh->AddEllipsoid(at + CVec3{0, 0, 0.03f}, CVec3{1, 1, 0.5f} * (size * 0.3f), 3, 6);
}

// Where the scene puts the eighteen fence sections (position x, y, z,
// rotation about x and z in degrees; scale 1.1): the ring the field is
// shaped around.
struct CFencePlacement {
    // Rotations are in degrees. Each entry must match the scene's placement, or the rim will no
    // longer follow the fences.
    float x, y, z, rotationX, rotationZ;
};
// Eighteen entries, in order around the ring. 390° is the same as 30°.
constexpr CFencePlacement FENCE_RING[] = {
    {1.0f, 4.3f, -0.1f, 0, 50},          {-0.4f, 4.9f, -0.1f, 0, 80},        {-1.82f, 4.9f, -0.1f, 0, 100},
    {-3.12f, 4.2f, -0.1f, 0, 130},       {-4.42f, 3.5f, 0, 0, 110},          {-5.42f, 2.6f, 0, 0, 150},
    {-5.92f, 1.2f, 0, 0, 170},           {-5.92f, -0.2f, -0.1f, 0, 190},     {-5.32f, -1.5f, -0.1f, 0, 220},
    {-4.12f, -2.3f, -0.1f, 0, 250},      {-2.92f, -3.1f, 0, 0, 230},         {-1.62f, -3.8f, 0, 0, 260},
    {-0.22f, -3.8f, 0, 0, 280},          {1.28f, -3.7f, 0.1f, 10, 270},      {2.48f, -3.4f, 0.3f, 0, 300},
    {3.48f, -2.4f, 0.2f, -5, 330},       {3.88f, -0.9f, 0.1f, 0, 360},       {3.58f, 0.6f, 0, 5, 390},
};
constexpr float FENCE_SCALE = 1.1f;
// FENCE_SLAB_OUTSIDE is the slab's half thickness and FENCE_SLAB_END its half length, both in
// fence model units before FENCE_SCALE.
constexpr float FENCE_SLAB_OUTSIDE = 0.14f;  // the collision slab's outer face, fence model units
constexpr float FENCE_SLAB_END = 0.72f;

float SegmentAngle(int segment) {
    // Converts to radians. `segment % FIELD_SEGMENTS` maps FIELD_SEGMENTS back to 0, so k + 1 on
    // the last segment closes the ring at exactly the first angle.
    return (FIELD_ANGLE_OFFSET + 360.0f * static_cast<float>(segment % FIELD_SEGMENTS) / FIELD_SEGMENTS) * PI / 180.0f;
}

// The farthest reach of the fence's collision slab from FIELD_CENTRE within
// each segment's sector, or 0 where no fence stands (the opening).
std::vector<float> FenceReach() {
    // Segments that no sample reaches keep 0, which RimFootRadius reads as the opening.
    std::vector<float> reach(FIELD_SEGMENTS, 0.0f);
    const float sector = PI / FIELD_SEGMENTS;  // half a segment each side
    for (const CFencePlacement& fence : FENCE_RING) {
        // Builds the placement the scene gives each fence: scale 1.1, its rotation and its
        // position.
        CMatrix place = matrix::Multiply(
            matrix::Multiply(matrix::Scaling(FENCE_SCALE, FENCE_SCALE, FENCE_SCALE), EulerDegrees(fence.rotationX, 0, fence.rotationZ)),
            matrix::Translation(fence.x, fence.y, fence.z));
        // 41 points along the slab's length on both faces (x = ±0.14): 82 samples per fence.
        for (int sample = 0; sample <= 40; ++sample) {
            float y = -FENCE_SLAB_END + 2.0f * FENCE_SLAB_END * static_cast<float>(sample) / 40.0f;
            for (float x : {-FENCE_SLAB_OUTSIDE, FENCE_SLAB_OUTSIDE}) {
                CVec3 p = TransformPoint({x, y, 0}, place) - FIELD_CENTRE;
                float angle = std::atan2(p.y, p.x);
                float distance = std::sqrt(p.x * p.x + p.y * p.y);
                for (int k = 0; k < FIELD_SEGMENTS; ++k) {
                    // `std::remainder` brings the angle difference into -π..π. The test allows up
                    // to 2 × sector, one full segment width. A sample therefore feeds its own
                    // segment and its neighbours, and a fence end near a boundary pushes out the
                    // reach on both sides.
                    float difference = std::remainder(angle - SegmentAngle(k), 2.0f * PI);
                    if (std::fabs(difference) <= 2.0f * sector) reach[static_cast<size_t>(k)] = std::fmax(reach[static_cast<size_t>(k)], distance);
                }
            }
        }
    }
    return reach;
}

}  // namespace

float RimFootRadius(int segment) {
    // Computed once, on the first call, by the static initialiser.
    static const std::vector<float> radii = [] {
        std::vector<float> reach = FenceReach();
        std::vector<float> foot(FIELD_SEGMENTS);
        for (int k = 0; k < FIELD_SEGMENTS; ++k)
            foot[static_cast<size_t>(k)] = reach[static_cast<size_t>(k)] > 0.0f ? reach[static_cast<size_t>(k)] + RIM_BEHIND_FENCE
                                                                                : OPENING_POCKET_RADIUS;
        return foot;
    }();
    // The double modulo wraps any index, including negative ones: -1 reads the last segment and
    // FIELD_SEGMENTS reads the first.
    return radii[static_cast<size_t>(((segment % FIELD_SEGMENTS) + FIELD_SEGMENTS) % FIELD_SEGMENTS)];
}

// `z` is used as given; no ground or hill height is applied here.
CVec3 FieldRingPoint(int segment, float radius, float z) {
    float angle = SegmentAngle(segment);
    return {FIELD_CENTRE.x + std::cos(angle) * radius, FIELD_CENTRE.y + std::sin(angle) * radius, z};
}

void BuildFieldModel(CModelData* model) {
    model->m_modelId.Assign(u"jimen");
    model->m_colliderFilePath.Assign(u"jimen.cdr");
    // Textures are added before the materials that refer to them by name. The petals material
    // borrows the wall texture.
    AddTexture(model, u"grass_tex", u"grass.png");
    AddTexture(model, u"earth_tex", u"earth.png");
    AddTexture(model, u"wood_tex", u"wood.png");
    AddTexture(model, u"wall_tex", u"wall.png");
    AddMaterial(model, u"grass", u"grass_tex", 0.4f, 0.05f);
    AddMaterial(model, u"earth", u"earth_tex", 0.4f, 0.05f);
    AddMaterial(model, u"wood", u"wood_tex", 0.4f, 0.05f);
    AddMaterial(model, u"petals", u"wall_tex", 0.45f, 0.05f);

    CMeshBuilder mesh;
    // The playing ground: flat rings (the same height as the collider's fan).
    mesh.SetMaterial("grass");
    // Four rings, at 0, 25, 50, 75 and 100% of each segment's own foot radius, so the ground meets
    // the bank's foot exactly.
    mesh.SetUv(GroundUv(0.35f));
    mesh.SetColorFunction([](CVec3 p, CVec3) { return GrassTint(p); });
    const float ringFractions[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    auto groundVertex = [&](CVec3 p) { return mesh.MakeVertex(p, {0, 0, 1}, p.x * 0.35f, p.y * 0.35f); };
    for (int ring = 0; ring + 1 < 5; ++ring) {
        for (int k = 0; k < FIELD_SEGMENTS; ++k) {
            float r0 = RimFootRadius(k), r1 = RimFootRadius(k + 1);
            CVec3 a = FieldRingPoint(k, r0 * ringFractions[ring], 0), b = FieldRingPoint(k + 1, r1 * ringFractions[ring], 0);
            CVec3 c = FieldRingPoint(k + 1, r1 * ringFractions[ring + 1], 0), d = FieldRingPoint(k, r0 * ringFractions[ring + 1], 0);
            // On the innermost ring, a and b both sit at FIELD_CENTRE, so the a, c, b triangle
            // would be degenerate and only a, d, c is added. Both triangles wind counter-clockwise
            // seen from above, matching the up normal in groundVertex.
            if (ring > 0) mesh.AddCorners({groundVertex(a), groundVertex(c), groundVertex(b)});
            mesh.AddCorners({groundVertex(a), groundVertex(d), groundVertex(c)});
        }
    }
    // The rim: a grassy bank (a little browner than the field), then its top.
    mesh.ClearFunctions();
    // The ground's colour function is cleared before this loop. The bank uses the same per-segment
    // foot radii as the ground, so the two share edges without gaps, and it rises over RIM_RUN to
    // RIM_HEIGHT.
    for (int k = 0; k < FIELD_SEGMENTS; ++k) {
        CVec3 a = FieldRingPoint(k, RimFootRadius(k), 0), b = FieldRingPoint(k + 1, RimFootRadius(k + 1), 0);
        CVec3 c = FieldRingPoint(k + 1, RimFootRadius(k + 1) + RIM_RUN, RIM_HEIGHT);
        CVec3 d = FieldRingPoint(k, RimFootRadius(k) + RIM_RUN, RIM_HEIGHT);
        mesh.SetMaterial("grass");
        CUvRule bank;
        bank.m_mapping = UvMapping::Planar;
        // u runs along x + y and v along height, so the texture follows the slope rather than
        // being stretched from a top-down projection.
        bank.m_uAxis = {0.35f, 0.35f, 0};
        bank.m_vAxis = {0, 0, 0.8f};
        mesh.SetUv(bank);
        mesh.SetColor(Tint(1.0f, 0.92f, 0.7f));
        mesh.AddTriangle(a, b, c);
        mesh.AddTriangle(a, c, d);
    }
    // Meadows and hills beyond the rim (unreachable; they frame the view).
    mesh.SetMaterial("grass");
    mesh.SetUv(GroundUv(0.35f));
    mesh.SetColorFunction([](CVec3 p, CVec3) { return GrassTint(p); });
    // Entries 0 and 1 are not read: rings 0 and 1 are the inner and outer edges of the flat rim
    // top. From HILLS_START outward the radii are fixed, and HillHeight is still RIM_HEIGHT at
    // ring 2, so the meadow joins the rim top level.
    const float outerRadii[] = {0.0f, 0.0f, HILLS_START, 10.0f, 13.5f, 18.0f, 24.0f, 32.0f};
    const int outerRings = 8;
    auto height = [](float x, float y) {
        return HillHeight(x, y, Length(CVec3{x - FIELD_CENTRE.x, y - FIELD_CENTRE.y, 0}));
    };
    auto outerVertex = [&](int k, int ring) {
        float radius = ring == 0 ? RimFootRadius(k) + RIM_RUN : ring == 1 ? RimFootRadius(k) + RIM_RUN + RIM_TOP_WIDTH : outerRadii[ring];
        CVec3 p = FieldRingPoint(k, radius, 0);
        p.z = ring < 2 ? RIM_HEIGHT : height(p.x, p.y);
        // Smooth normals from the slope of the height function.
        const float d = 0.05f;
        // Central differences with d = 0.05 give (-∂h/∂x, -∂h/∂y, 1) scaled by 2d before
        // normalising. Flat ground gives (0, 0, 0.1), which normalises to (0, 0, 1).
        CVec3 normal = ring < 2 ? CVec3{0, 0, 1}
                                : Normalize(CVec3{height(p.x - d, p.y) - height(p.x + d, p.y), height(p.x, p.y - d) - height(p.x, p.y + d), 2 * d});
        return mesh.MakeVertex(p, normal, p.x * 0.35f, p.y * 0.35f);
    };
    for (int ring = 0; ring + 1 < outerRings; ++ring) {
        for (int k = 0; k < FIELD_SEGMENTS; ++k) {
            CMeshVertex a = outerVertex(k, ring), b = outerVertex(k + 1, ring);
            CMeshVertex c = outerVertex(k + 1, ring + 1), d = outerVertex(k, ring + 1);
            // Neighbouring quads share vertices built from the same function, so the hills are
            // continuous across segments.
            mesh.AddCorners({a, b, c});
            mesh.AddCorners({a, c, d});
        }
    }
    mesh.ClearFunctions();
    // Trees on the hills around the field.
    CSequence random(20240611u);
    // Trees, rocks and flowers draw from this one sequence in that order, so adding or removing a
    // draw anywhere shifts every placement after it. Each tree takes four draws: angle, radius,
    // height and shape.
    for (int tree = 0; tree < 26; ++tree) {
        float angle = random.Range(0.0f, 2.0f * PI);
        float radius = random.Range(9.0f, 22.0f);
        CVec3 at{FIELD_CENTRE.x + std::cos(angle) * radius, FIELD_CENTRE.y + std::sin(angle) * radius, 0};
        // `radius` is the true distance from FIELD_CENTRE here, so it can be passed to HillHeight
        // directly. The base is sunk 0.05 into the slope.
        at.z = HillHeight(at.x, at.y, radius) - 0.05f;
        AddTree(&mesh, at, random.Range(2.2f, 3.6f), random.Next());
    }
    // Rocks on the rim top.
    mesh.SetMaterial("earth");
    mesh.SetUv(BoxUv(1.5f));
    for (int rock = 0; rock < 14; ++rock) {
        // Range stays below FIELD_SEGMENTS, so the cast gives a segment index from 0 to
        // FIELD_SEGMENTS - 1.
        int segment = static_cast<int>(random.Range(0.0f, static_cast<float>(FIELD_SEGMENTS)));
        // Rocks sit on the rim top, 0.15 to 0.45 beyond its inner edge. They are centred at
        // RIM_HEIGHT, so half of each ellipsoid is buried.
        CVec3 at = FieldRingPoint(segment, RimFootRadius(segment) + RIM_RUN + random.Range(0.15f, 0.45f), RIM_HEIGHT);
        float size = random.Range(0.15f, 0.35f);
        mesh.SetColor(Tint(0.85f, 0.85f, 0.85f));
        mesh.AddEllipsoid(at, {size * 1.3f, size, size * 0.7f}, 4, 7);
    }
    // Flowers in the grass inside the ring.
    mesh.SetMaterial("petals");
    CUvRule plain;
    // A default-constructed UV rule; the petals do not need texture detail.
    mesh.SetUv(plain);
    const CRgba colours[] = {Tint(1.0f, 1.0f, 1.0f), Tint(1.0f, 0.6f, 0.75f), Tint(0.7f, 0.7f, 1.0f), Tint(1.0f, 0.95f, 0.5f)};
    for (int flower = 0; flower < 30; ++flower) {
        // Between two corners of the ground, well inside the rim.
        int segment = static_cast<int>(random.Range(0.0f, static_cast<float>(FIELD_SEGMENTS)));
        // The radius is 15 to 80% of the smaller of the two foot radii. The midpoint of the two
        // ring points lies on their chord, slightly inside that radius, so the flower stays within
        // the ground.
        float radius = random.Range(0.15f, 0.8f) * std::fmin(RimFootRadius(segment), RimFootRadius(segment + 1));
        CVec3 at = (FieldRingPoint(segment, radius, 0) + FieldRingPoint(segment + 1, radius, 0)) * 0.5f;
        AddFlower(&mesh, at, colours[flower % 4], random.Range(0.05f, 0.08f));
    }
    mesh.FillGeometry(model, u"jimen_mesh");
}

void BuildHutModel(CModelData* model) {
    model->m_modelId.Assign(u"koya");
    model->m_colliderFilePath.Assign(u"koya.cdr");
    AddTexture(model, u"wall_tex", u"wall.png");
    AddTexture(model, u"wood_tex", u"wood.png");
    AddTexture(model, u"roof_tex", u"roof.png");
    AddTexture(model, u"earth_tex", u"earth.png");
    AddMaterial(model, u"plaster", u"wall_tex", 0.4f, 0.05f);
    AddMaterial(model, u"timber", u"wood_tex", 0.4f, 0.1f);
    AddMaterial(model, u"tiles", u"roof_tex", 0.4f, 0.15f);
    AddMaterial(model, u"stone", u"earth_tex", 0.4f, 0.05f);

    CMeshBuilder mesh;
    // The ridge runs along x at midY, 1.55 high.
    const float midY = (HUT_MIN_Y + HUT_MAX_Y) / 2;
    const float ridgeZ = 1.55f;
    // Stone footing, plastered walls.
    mesh.SetMaterial("stone");
    mesh.SetUv(BoxUv(2.0f));
    mesh.SetColor(Tint(0.8f, 0.8f, 0.82f));
    // The footing is 0.04 wider than the walls on every side. It spans -0.1 to 0.12, overlapping
    // the walls, which start at 0.1.
    mesh.AddBox({HUT_MIN_X - 0.04f, HUT_MIN_Y - 0.04f, -0.1f}, {HUT_MAX_X + 0.04f, HUT_MAX_Y + 0.04f, 0.12f});
    mesh.SetMaterial("plaster");
    mesh.SetUv(BoxUv(1.0f));
    mesh.SetColorFunction([](CVec3 p, CVec3) {
        // The walls darken toward the ground: 0.85 at z = 0, reaching full brightness at z = 0.9
        // (z = 0.45 gives 0.925).
        float s = 0.85f + 0.15f * std::fmin(1.0f, p.z / 0.9f);
        return Tint(s, s, s);
    });
    mesh.AddBox({HUT_MIN_X, HUT_MIN_Y, 0.1f}, {HUT_MAX_X, HUT_MAX_Y, HUT_WALL_TOP});
    // Gable ends up to the ridge.
    for (float x : {HUT_MIN_X, HUT_MAX_X}) {
        // Each gable triangle closes a wall end from the wall top up to the ridge point.
        mesh.AddTriangle({x, HUT_MIN_Y, HUT_WALL_TOP}, {x, HUT_MAX_Y, HUT_WALL_TOP}, {x, midY, ridgeZ});
    }
    mesh.ClearFunctions();
    // Timber corner posts and a beam under the eaves.
    mesh.SetMaterial("timber");
    mesh.SetUv(BoxUv(1.5f));
    mesh.SetColor(Tint(0.85f, 0.8f, 0.75f));
    // Four corner posts; the two beams below run along the south and north faces under the eaves.
    for (float x : {HUT_MIN_X, HUT_MAX_X})
        for (float y : {HUT_MIN_Y, HUT_MAX_Y}) mesh.AddBox({x - 0.06f, y - 0.06f, 0.05f}, {x + 0.06f, y + 0.06f, HUT_WALL_TOP + 0.02f});
    mesh.AddBox({HUT_MIN_X - 0.05f, HUT_MIN_Y - 0.05f, HUT_WALL_TOP - 0.08f}, {HUT_MAX_X + 0.05f, HUT_MIN_Y + 0.01f, HUT_WALL_TOP});
    mesh.AddBox({HUT_MIN_X - 0.05f, HUT_MAX_Y - 0.01f, HUT_WALL_TOP - 0.08f}, {HUT_MAX_X + 0.05f, HUT_MAX_Y + 0.05f, HUT_WALL_TOP});
    // The door on the west gable (towards the camera at the start) with its knob.
    mesh.AddBox({HUT_MIN_X - 0.04f, midY - 0.2f, 0.1f}, {HUT_MIN_X + 0.01f, midY + 0.2f, 0.7f});
    // The door was drawn with the timber material and colour. The knob is a gold ellipsoid just
    // outside the door's face.
    mesh.SetColor(Tint(1.0f, 0.85f, 0.3f));
    mesh.AddEllipsoid({HUT_MIN_X - 0.06f, midY + 0.12f, 0.4f}, {0.025f, 0.025f, 0.025f}, 3, 6);
    // Windows with frames and a flower box on the north wall.
    for (float x : {-0.45f, 0.45f}) {
        // The frame box relies on the timber material, set before the loop on the first pass and
        // at the end of each pass after that.
        mesh.SetColor(Tint(0.85f, 0.8f, 0.75f));
        mesh.AddBox({x - 0.22f, HUT_MAX_Y - 0.01f, 0.33f}, {x + 0.22f, HUT_MAX_Y + 0.03f, 0.7f});
        mesh.SetMaterial("plaster");
        mesh.SetColor(Tint(0.25f, 0.32f, 0.45f));
        // The glass is a dark blue box on the plaster material. A thin pale mullion is drawn over
        // its middle.
        mesh.AddBox({x - 0.16f, HUT_MAX_Y + 0.02f, 0.38f}, {x + 0.16f, HUT_MAX_Y + 0.04f, 0.65f});
        mesh.SetColor(Tint(0.9f, 0.85f, 0.8f));
        mesh.AddBox({x - 0.01f, HUT_MAX_Y + 0.035f, 0.38f}, {x + 0.01f, HUT_MAX_Y + 0.05f, 0.65f});
        mesh.SetMaterial("timber");
        mesh.SetColor(Tint(0.75f, 0.6f, 0.5f));
        mesh.AddBox({x - 0.22f, HUT_MAX_Y, 0.27f}, {x + 0.22f, HUT_MAX_Y + 0.1f, 0.34f});
        mesh.SetMaterial("plaster");
        for (int bloom = 0; bloom < 4; ++bloom) {
            // Four blooms alternate yellow and pink along the flower box.
            mesh.SetColor(bloom % 2 ? Tint(1.0f, 0.4f, 0.5f) : Tint(1.0f, 0.9f, 0.4f));
            mesh.AddEllipsoid({x - 0.15f + 0.1f * static_cast<float>(bloom), HUT_MAX_Y + 0.06f, 0.37f}, {0.04f, 0.04f, 0.035f}, 3, 6);
        }
        mesh.SetMaterial("timber");
    }
    // The roof: two tiled slopes overhanging the walls.
    mesh.SetMaterial("tiles");
    CUvRule roofUv;
    roofUv.m_mapping = UvMapping::Planar;
    // u follows x and v follows height, so the rows of roof tiles run along the slope.
    roofUv.m_uAxis = {1.2f, 0, 0};
    roofUv.m_vAxis = {0, 0, 1.6f};
    mesh.SetUv(roofUv);
    mesh.SetColor(Tint(1, 1, 1));
    const float overhang = 0.14f, eaveZ = HUT_WALL_TOP - 0.08f, thickness = 0.05f;
    for (float side : {-1.0f, 1.0f}) {
        // The eave is 0.08 below the wall top and overhangs by 0.14. The top surface is lifted by
        // `thickness`, and the vertex order flips with the side so that both top faces wind
        // outward.
        float eaveY = side < 0 ? HUT_MIN_Y - overhang : HUT_MAX_Y + overhang;
        CVec3 e0{HUT_MIN_X - overhang, eaveY, eaveZ}, e1{HUT_MAX_X + overhang, eaveY, eaveZ};
        CVec3 r0{HUT_MIN_X - overhang, midY, ridgeZ}, r1{HUT_MAX_X + overhang, midY, ridgeZ};
        CVec3 up{0, 0, thickness};
        if (side < 0) {
            mesh.AddTriangle(e0 + up, e1 + up, r1 + up);
            mesh.AddTriangle(e0 + up, r1 + up, r0 + up);
        } else {
            mesh.AddTriangle(e1 + up, e0 + up, r0 + up);
            mesh.AddTriangle(e1 + up, r0 + up, r1 + up);
        }
        // Underside and the edge of the slab.
        mesh.SetColor(Tint(0.55f, 0.5f, 0.5f));
        // The underside and the eave edge use a darker colour. The colour is reset to white
        // afterwards for the other slope's top.
        mesh.AddTriangle(e0, r1, e1);
        mesh.AddTriangle(e0, r0, r1);
        mesh.AddTriangle(e0, e1, e1 + up);
        mesh.AddTriangle(e0, e1 + up, e0 + up);
        mesh.SetColor(Tint(1, 1, 1));
    }
    // Ridge beam and a chimney.
    mesh.SetMaterial("timber");
    mesh.SetUv(BoxUv(1.5f));
    mesh.SetColor(Tint(0.7f, 0.55f, 0.45f));
    // The ridge beam reaches 0.02 past the roof's overhang at each end.
    mesh.AddBox({HUT_MIN_X - overhang - 0.02f, midY - 0.06f, ridgeZ - 0.02f}, {HUT_MAX_X + overhang + 0.02f, midY + 0.06f, ridgeZ + 0.08f});
    mesh.SetMaterial("stone");
    mesh.SetUv(BoxUv(3.0f));
    mesh.SetColor(Tint(0.75f, 0.72f, 0.72f));
    // The chimney shaft, then a slightly wider, darker cap on top.
    mesh.AddBox({0.4f, -0.95f, 1.0f}, {0.62f, -0.73f, 1.78f});
    mesh.SetColor(Tint(0.5f, 0.48f, 0.48f));
    mesh.AddBox({0.37f, -0.98f, 1.78f}, {0.65f, -0.7f, 1.84f});
    mesh.FillGeometry(model, u"koya_mesh");
}

void BuildFenceModel(CModelData* model) {
    model->m_modelId.Assign(u"saku");
    model->m_colliderFilePath.Assign(u"saku.cdr");
    AddTexture(model, u"wood_tex", u"wood.png");
    AddMaterial(model, u"fence_wood", u"wood_tex", 0.4f, 0.05f);
    CMeshBuilder mesh;
    mesh.SetMaterial("fence_wood");
    mesh.SetUv(BoxUv(2.5f));
    // The posts are inset 0.06 from each end of the fence and reach 0.45 below ground.
    const float postHalf = 0.05f, postY = FENCE_HALF_LENGTH - 0.06f, postTop = 0.66f;
    for (float side : {-1.0f, 1.0f}) {
        float y = side * postY;
        mesh.SetColorFunction([](CVec3 p, CVec3) {
            // Posts darken downward: 0.7 at z ≤ 0 up to full at the post top, 0.66.
            float s = 0.7f + 0.3f * std::fmin(1.0f, std::fmax(0.0f, p.z / 0.66f));
            return Tint(s * 0.95f, s * 0.9f, s * 0.85f);
        });
        mesh.AddBox({-postHalf, y - postHalf, -0.45f}, {postHalf, y + postHalf, postTop});
        // A pointed cap.
        CVec3 tip{0, y, postTop + 0.1f};
        // Four triangles from the corners of the post top to a tip 0.1 above them form a pyramid
        // cap.
        CVec3 c00{-postHalf, y - postHalf, postTop}, c10{postHalf, y - postHalf, postTop};
        CVec3 c11{postHalf, y + postHalf, postTop}, c01{-postHalf, y + postHalf, postTop};
        mesh.AddTriangle(c00, c10, tip);
        mesh.AddTriangle(c10, c11, tip);
        mesh.AddTriangle(c11, c01, tip);
        mesh.AddTriangle(c01, c00, tip);
    }
    // Two rails on the inside face of the posts, pickets between them.
    mesh.SetColorFunction([](CVec3, CVec3 n) {
        // Shading comes from the normal's z: upward faces get 1.0, sides 0.8, downward faces 0.6.
        float s = 0.8f + 0.2f * n.z;
        return Tint(s, s * 0.96f, s * 0.9f);
    });
    // Two rails run the full length of the fence at x = -0.08..-0.03, ending where the pickets'
    // back face begins.
    for (float z : {0.2f, 0.48f}) mesh.AddBox({-0.08f, -FENCE_HALF_LENGTH, z}, {-0.03f, FENCE_HALF_LENGTH, z + 0.08f});
    for (int picket = -2; picket <= 2; ++picket) {
        float y = static_cast<float>(picket) * 0.22f;
        // Five pickets 0.22 apart. Indices -2, 0 and 2 are 0.04 taller; -1 % 2 is -1 in C++, so
        // the odd pickets keep the plain height.
        float top = 0.56f + (picket % 2 == 0 ? 0.04f : 0.0f);
        mesh.AddBox({-0.03f, y - 0.04f, 0.02f}, {0.0f, y + 0.04f, top});
        // Two triangles on the picket's back and front faces point up to a tip 0.05 above its top,
        // midway through its thickness.
        mesh.AddTriangle({-0.03f, y - 0.04f, top}, {-0.03f, y + 0.04f, top}, {-0.015f, y, top + 0.05f});
        mesh.AddTriangle({0.0f, y + 0.04f, top}, {0.0f, y - 0.04f, top}, {-0.015f, y, top + 0.05f});
    }
    mesh.FillGeometry(model, u"saku_mesh");
}

}  // namespace assetgen
