/*
 * Defines the skeletons of Mabu, his stick and Dezuv as statics built on first use. It fills each
 * model's data: id, collider path, texture, material and bones, then a mesh assembled from
 * ellipsoids, tubes, boxes and triangles. CMeshBuilder keeps the current material, skin, UV rule,
 * colour function and placement between calls, so each Add uses whatever was set last. Vertex
 * colours come from TopShade's baked top light. The stick lives in its own units, Mabu's scaled by
 * MABU_TO_STICK, with its grip at Mabu's right-hand bone head, matching the grip track the clips
 * record.
 */
#include "character_models.h"

#include "textures.h"

#include <cmath>

namespace assetgen {

namespace {

constexpr float G = DEZUV_SOLE_Z;  // Dezuv's ground line in his model units

// A UV rule of Swatch mapping that carries the swatch's u and v.
CUvRule Swatch(CSwatch swatch) {
    CUvRule rule;
    rule.m_mapping = UvMapping::Swatch;
    rule.m_swatch[0] = swatch.m_u;
    rule.m_swatch[1] = swatch.m_v;
    return rule;
}

CUvRule Spherical(CVec3 front) {
    CUvRule rule;
    rule.m_mapping = UvMapping::Spherical;
    rule.m_uvFront = front;
    return rule;
}

// Soft top light baked into vertex colours: the undersides of round parts darker.
std::function<CRgba(CVec3, CVec3)> TopShade(float low, float high, CRgba tint = {1, 1, 1, 1}) {
    return [=](CVec3, CVec3 normal) {
        float t = 0.5f + 0.5f * normal.z;
        float s = low + (high - low) * t;
        return CRgba{tint.r * s, tint.g * s, tint.b * s, 1.0f};
    };
}

// Mabu's bones: palette order, heads in model units.
CSkeleton MakeMabuSkeleton() {
    // Each entry is a name, a parent index and a head position. Every parent index refers to an
    // earlier entry. StickGrip reads entry 5 by position, so reordering or inserting entries
    // changes what it gets.
    return CSkeleton({
        {"root", -1, {0, 0, 0}},
        {"body", 0, {0, 0, -0.62f}},
        {"head", 1, {0, 0, 0.12f}},
        {"sprout", 2, {0, 0, 1.16f}},
        {"arm_R", 1, {0, 0.44f, 0.0f}},
        {"hand_R", 4, {0, 0.6f, -0.4f}},
        {"arm_L", 1, {0, -0.44f, 0.0f}},
        {"hand_L", 6, {0, -0.6f, -0.4f}},
        {"leg_R", 0, {0, 0.24f, -0.62f}},
        {"foot_R", 8, {0, 0.24f, -0.92f}},
        {"leg_L", 0, {0, -0.24f, -0.62f}},
        {"foot_L", 10, {0, -0.24f, -0.92f}},
        {"scarf", 1, {0.34f, 0.08f, 0.12f}},
    });
}

CSkeleton MakeDezuvSkeleton() {
    // Heads are given relative to G, which puts the rig on Dezuv's ground line. Arms, legs and
    // tail1 hang off the hips (index 1), and tail2 hangs off tail1 (index 8).
    return CSkeleton({
        {"root", -1, {0, 0, 0}},
        {"hips", 0, {0, 0, G + 0.45f}},
        {"top", 1, {0, 0, G + 1.45f}},
        {"stars", 2, {0, 0, G + 2.75f}},
        {"arm_R", 1, {0.15f, -0.9f, G + 1.15f}},
        {"arm_L", 1, {0.15f, 0.9f, G + 1.15f}},
        {"leg_R", 1, {0, -0.5f, G + 0.45f}},
        {"leg_L", 1, {0, 0.5f, G + 0.45f}},
        {"tail1", 1, {-0.85f, 0, G + 0.55f}},
        {"tail2", 8, {-1.35f, 0, G + 0.75f}},
    });
}

// Entry 5 is hand_R in MakeMabuSkeleton's table, with its head at (0, 0.6, -0.4). A fresh skeleton
// is built on each call.
CVec3 StickGrip() { return MakeMabuSkeleton().Bone(5).m_head; }

}  // namespace

const CSkeleton& MabuSkeleton() {
    // Each skeleton is built once, on first use, as a function-local static.
    static const CSkeleton skeleton = MakeMabuSkeleton();
    return skeleton;
}

const CSkeleton& StickSkeleton() {
    // Two bones: the root, and the grip at Mabu's right-hand head scaled into stick units.
    // AddStickClip scales the grip translations by the same factor.
    static const CSkeleton skeleton({
        {"root", -1, {0, 0, 0}},
        {"grip", 0, StickGrip() * MABU_TO_STICK},
    });
    return skeleton;
}

const CSkeleton& DezuvSkeleton() {
    static const CSkeleton skeleton = MakeDezuvSkeleton();
    return skeleton;
}

// (-0.72, 0, 0.69) normalised: forward (-x) and up, with no sideways part.
CVec3 MabuStickDirection() { return Normalize(CVec3{-0.72f, 0.0f, 0.69f}); }

CVec3 DezuvLyingBodyCentre() { return {-0.95f, 0.0f, G + 0.95f}; }

void BuildMabuModel(CModelData* model) {
    model->m_modelId.Assign(u"mabu");
    model->m_colliderFilePath.Assign(u"mabu.cdr");
    AddTexture(model, u"mabu_tex", u"mabu.png");
    AddMaterial(model, u"mabu_skin", u"mabu_tex", 0.35f, 0.15f);
    const CSkeleton& skeleton = MabuSkeleton();
    skeleton.AddBones(model);
    // Every part below is rigidly skinned to one bone, found by name.
    auto bone = [&](const char* name) { return RigidSkin(skeleton.Find(name)); };

    CMeshBuilder mesh;
    mesh.SetMaterial("mabu_skin");
    // Head with the face towards -x, ears and a button nose.
    mesh.SetSkin(bone("head"));
    // The UV front is -x, Mabu's forward, the same as azimuth 90 in the clips' Polar.
    mesh.SetUv(Spherical({-1, 0, 0}));
    mesh.SetColorFunction(TopShade(0.85f, 1.0f));
    mesh.AddEllipsoid({0, 0, 0.66f}, {0.56f, 0.6f, 0.54f}, 12, 20);
    mesh.SetUv(Swatch(MABU_SKIN_SWATCH));
    // The ears keep the head's shading; only the UV rule switches to the skin swatch.
    for (float side : {-1.0f, 1.0f}) mesh.AddEllipsoid({0.04f, side * 0.55f, 0.86f}, {0.1f, 0.07f, 0.13f}, 5, 8);
    // The nose gets a warm tint through TopShade's tint.
    mesh.SetColorFunction(TopShade(0.8f, 0.95f, {1.0f, 0.85f, 0.8f, 1}));
    mesh.AddEllipsoid({-0.55f, 0, 0.58f}, {0.06f, 0.07f, 0.06f}, 4, 8);
    // The sprout on top: a stem and two leaves.
    mesh.SetSkin(bone("sprout"));
    mesh.SetUv(Swatch(MABU_LEAF_SWATCH));
    mesh.SetColorFunction(TopShade(0.75f, 1.0f));
    mesh.AddTube({0, 0, 1.12f}, {0.02f, 0, 1.42f}, 0.035f, 0.025f, 6, false);
    for (float side : {-1.0f, 1.0f}) {
        // Each leaf is tilted 25 degrees about x, the two in opposite directions, then moved to
        // the stem's top at (0.02, 0, 1.42).
        mesh.SetPlacement(matrix::Multiply(EulerDegrees(side * 25.0f, 0, 0), matrix::Translation(0.02f, 0, 1.42f)));
        mesh.AddEllipsoid({0, side * 0.15f, 0.02f}, {0.06f, 0.15f, 0.035f}, 4, 8);
    }
    // Without this reset, the body and every later part would inherit the last leaf's placement.
    mesh.SetPlacement(matrix::Identity());
    // Body: a round blue tunic with a belt, and the red scarf at the neck.
    mesh.SetSkin(bone("body"));
    mesh.SetUv(Swatch(MABU_CLOTH_SWATCH));
    mesh.SetColorFunction(TopShade(0.7f, 1.0f));
    mesh.AddEllipsoid({0, 0, -0.28f}, {0.46f, 0.5f, 0.46f}, 10, 18);
    mesh.SetUv(Swatch(MABU_BOOT_SWATCH));
    mesh.SetColorFunction(TopShade(0.6f, 0.8f));
    mesh.AddTube({0, 0, -0.5f}, {0, 0, -0.42f}, 0.45f, 0.47f, 18, false);
    // The belt buckle: a small box at the front of the belt. A high value of 1.1 lets it read
    // brighter than the tint.
    mesh.SetColorFunction(TopShade(0.9f, 1.1f, {1.0f, 0.85f, 0.3f, 1}));
    mesh.AddBox({-0.49f, -0.07f, -0.51f}, {-0.44f, 0.07f, -0.41f});
    mesh.SetUv(Swatch(MABU_SCARF_SWATCH));
    mesh.SetColorFunction(TopShade(0.75f, 1.0f));
    // The neck ring stays on the body bone. Only the loose end added next follows the scarf bone
    // that the clips swing.
    mesh.AddTube({0, 0, 0.04f}, {0, 0, 0.2f}, 0.38f, 0.34f, 16, true);
    mesh.SetSkin(bone("scarf"));
    mesh.AddEllipsoid({0.4f, 0.1f, -0.08f}, {0.05f, 0.11f, 0.2f}, 5, 8);
    // Arms: sleeves to the wrist, round hands.
    for (const char* side : {"R", "L"}) {
        // For Mabu, R is +y (arm_R's head is at y = 0.44). Dezuv's model below uses the opposite
        // sign.
        float s = side[0] == 'R' ? 1.0f : -1.0f;
        mesh.SetSkin(bone((std::string("arm_") + side).c_str()));
        mesh.SetUv(Swatch(MABU_CLOTH_SWATCH));
        mesh.SetColorFunction(TopShade(0.7f, 1.0f));
        mesh.AddTube({0, s * 0.44f, 0.0f}, {0, s * 0.58f, -0.36f}, 0.12f, 0.1f, 8, true);
        mesh.SetSkin(bone((std::string("hand_") + side).c_str()));
        mesh.SetUv(Swatch(MABU_SKIN_SWATCH));
        mesh.AddEllipsoid({0, s * 0.61f, -0.45f}, {0.13f, 0.12f, 0.13f}, 6, 10);
    }
    // Legs and boots; the soles rest on the ground line.
    for (const char* side : {"R", "L"}) {
        float s = side[0] == 'R' ? 1.0f : -1.0f;
        mesh.SetSkin(bone((std::string("leg_") + side).c_str()));
        mesh.SetUv(Swatch(MABU_CLOTH_SWATCH));
        mesh.SetColorFunction(TopShade(0.45f, 0.65f));
        mesh.AddTube({0, s * 0.24f, -0.6f}, {0, s * 0.24f, -0.94f}, 0.13f, 0.12f, 8, false);
        mesh.SetSkin(bone((std::string("foot_") + side).c_str()));
        mesh.SetUv(Swatch(MABU_BOOT_SWATCH));
        mesh.SetColorFunction(TopShade(0.7f, 1.0f));
        const float soleHalfHeight = 0.125f;
        // Centred half a sole above MABU_SOLE_Z with a half height of 0.125, so the bottom of the
        // ellipsoid touches MABU_SOLE_Z.
        mesh.AddEllipsoid({-0.08f, s * 0.24f, MABU_SOLE_Z + soleHalfHeight}, {0.25f, 0.16f, soleHalfHeight}, 6, 10);
    }
    mesh.FillGeometry(model, u"mabu_mesh");
}

void BuildStickModel(CModelData* model) {
    model->m_modelId.Assign(u"mabu_stick");
    model->m_colliderFilePath.Assign(u"mabu_stick.cdr");
    AddTexture(model, u"wood_tex", u"wood.png");
    AddMaterial(model, u"stick_wood", u"wood_tex", 0.35f, 0.1f);
    StickSkeleton().AddBones(model);
    CMeshBuilder mesh;
    mesh.SetMaterial("stick_wood");
    // Bone 1 is grip, the only bone besides the root in StickSkeleton.
    mesh.SetSkin(RigidSkin(1));
    CUvRule uv;
    uv.m_mapping = UvMapping::Spherical;
    mesh.SetUv(uv);
    const float k = MABU_TO_STICK;
    CVec3 grip = StickGrip() * k;
    CVec3 along = MabuStickDirection();
    // The butt sits 0.2 behind the grip and the tip STICK_LENGTH ahead of it, both in Mabu units
    // times k. The tube widens from 0.06·k at the butt to 0.1·k at the tip.
    CVec3 butt = grip - along * (0.2f * k);
    CVec3 tip = grip + along * (STICK_LENGTH * k);
    mesh.SetColorFunction(TopShade(0.75f, 1.0f));
    mesh.AddTube(butt, tip, 0.06f * k, 0.1f * k, 8, true);
    // A knobbly end and two knots make it read as a branch.
    mesh.SetColorFunction(TopShade(0.65f, 0.9f));
    mesh.AddEllipsoid(tip, CVec3{0.13f, 0.13f, 0.13f} * k, 5, 8);
    // `along` has no y part, so its cross product with +y is (-along.z, 0, along.x). That is never
    // zero, and it lies across the stick.
    CVec3 side = Normalize(Cross(along, {0, 1, 0}));
    mesh.AddEllipsoid(grip + along * (0.8f * k) + side * (0.06f * k), CVec3{0.05f, 0.05f, 0.05f} * k, 3, 6);
    mesh.AddEllipsoid(grip + along * (1.2f * k) - side * (0.07f * k), CVec3{0.05f, 0.05f, 0.05f} * k, 3, 6);
    mesh.FillGeometry(model, u"stick_mesh");
}

void BuildDezuvModel(CModelData* model, bool knockedDown) {
    // The two variants differ in id, collider, texture, mesh name and the star geometry. Both get
    // the same bones from DezuvSkeleton.
    model->m_modelId.Assign(knockedDown ? u"dezuv_down" : u"dezuv_normal");
    model->m_colliderFilePath.Assign(knockedDown ? u"dezuv_down.cdr" : u"dezuv_normal.cdr");
    AddTexture(model, u"dezuv_tex", knockedDown ? u"dezuv_dizzy.png" : u"dezuv.png");
    AddMaterial(model, u"dezuv_hide", u"dezuv_tex", 0.35f, 0.25f);
    const CSkeleton& skeleton = DezuvSkeleton();
    skeleton.AddBones(model);
    auto bone = [&](const char* name) { return RigidSkin(skeleton.Find(name)); };
    const int hips = skeleton.Find("hips"), top = skeleton.Find("top");

    CMeshBuilder mesh;
    mesh.SetMaterial("dezuv_hide");
    // The body: one egg with the face at +x; the upper half follows the top
    // bone so that the head part can wobble on the hips.
    mesh.SetSkinFunction([=](CVec3 p) {
        // Vertices below G + 0.9 follow only the hips and those above G + 1.9 only the top.
        // Example: a vertex at G + 1.4 sits halfway and gets weights 0.5 and 0.5.
        float w = SmoothStep(G + 0.9f, G + 1.9f, p.z);
        if (w <= 0.0f) return RigidSkin(hips);
        if (w >= 1.0f) return RigidSkin(top);
        return CSkin{{hips, top}, {1.0f - w, w}};
    });
    mesh.SetUv(Spherical({1, 0, 0}));
    mesh.SetColorFunction(TopShade(0.75f, 1.0f));
    mesh.AddEllipsoid({0, 0, G + 1.2f}, {0.95f, 1.02f, 1.15f}, 14, 22);
    // The egg is the only part added under the skin function; it is cleared before the horns take
    // a fixed bone.
    mesh.ClearFunctions();
    // Horns.
    mesh.SetSkin(bone("top"));
    mesh.SetUv(Swatch(DEZUV_HORN_SWATCH));
    mesh.SetColorFunction(TopShade(0.8f, 1.0f));
    for (float side : {-1.0f, 1.0f}) {
        CVec3 base{0.15f, side * 0.42f, G + 2.12f};
        mesh.AddTube(base, base + CVec3{-0.08f, side * 0.32f, 0.55f}, 0.17f, 0.02f, 8, true);
    }
    // Stubby arms with claws.
    for (const char* sideName : {"R", "L"}) {
        // For Dezuv, R is -y (arm_R's head is at y = -0.9), the opposite of Mabu.
        float s = sideName[0] == 'R' ? -1.0f : 1.0f;
        mesh.SetSkin(bone((std::string("arm_") + sideName).c_str()));
        mesh.SetUv(Swatch(DEZUV_SKIN_SWATCH));
        mesh.SetColorFunction(TopShade(0.7f, 1.0f));
        mesh.AddTube({0.1f, s * 0.85f, G + 1.2f}, {0.45f, s * 1.18f, G + 0.85f}, 0.17f, 0.13f, 8, true);
        mesh.AddEllipsoid({0.5f, s * 1.2f, G + 0.78f}, {0.16f, 0.15f, 0.15f}, 5, 8);
        mesh.SetUv(Swatch(DEZUV_HORN_SWATCH));
        mesh.SetColorFunction(TopShade(0.85f, 1.0f));
        for (int claw = -1; claw <= 1; ++claw) {
            // Three claws 0.08 apart in y, with their tips fanning out by 0.03 per step.
            CVec3 root{0.6f, s * 1.2f + static_cast<float>(claw) * 0.08f, G + 0.74f};
            mesh.AddTube(root, root + CVec3{0.14f, static_cast<float>(claw) * 0.03f, -0.06f}, 0.045f, 0.005f, 5, false);
        }
    }
    // Thick legs and flat feet on the ground line.
    for (const char* sideName : {"R", "L"}) {
        float s = sideName[0] == 'R' ? -1.0f : 1.0f;
        mesh.SetSkin(bone((std::string("leg_") + sideName).c_str()));
        mesh.SetUv(Swatch(DEZUV_SKIN_SWATCH));
        mesh.SetColorFunction(TopShade(0.55f, 0.8f));
        mesh.AddTube({0, s * 0.5f, G + 0.5f}, {0.02f, s * 0.5f, G + 0.12f}, 0.25f, 0.22f, 8, false);
        mesh.SetUv(Swatch(DEZUV_FOOT_SWATCH));
        mesh.SetColorFunction(TopShade(0.7f, 1.0f));
        mesh.AddEllipsoid({0.16f, s * 0.5f, G + 0.11f}, {0.38f, 0.26f, 0.11f}, 5, 10);
    }
    // The tail with a spade at its tip.
    mesh.SetUv(Swatch(DEZUV_SKIN_SWATCH));
    mesh.SetColorFunction(TopShade(0.7f, 0.95f));
    mesh.SetSkin(bone("tail1"));
    mesh.AddTube({-0.8f, 0, G + 0.52f}, {-1.35f, 0, G + 0.75f}, 0.18f, 0.12f, 8, false);
    mesh.SetSkin(bone("tail2"));
    mesh.AddTube({-1.35f, 0, G + 0.75f}, {-1.72f, 0, G + 1.1f}, 0.12f, 0.06f, 8, false);
    mesh.SetUv(Swatch(DEZUV_FOOT_SWATCH));
    // The spade is tilted 40 degrees about y and moved to (-1.78, 0, G + 1.18), just beyond the
    // end of the tail2 tube.
    mesh.SetPlacement(matrix::Multiply(EulerDegrees(0, -40.0f, 0), matrix::Translation(-1.78f, 0, G + 1.18f)));
    mesh.AddEllipsoid({0, 0, 0}, {0.07f, 0.17f, 0.2f}, 4, 8);
    mesh.SetPlacement(matrix::Identity());
    if (knockedDown) {
        // Five stars circling above the head (the stars bone spins them).
        mesh.SetSkin(bone("stars"));
        mesh.SetUv(Swatch(DEZUV_STAR_SWATCH));
        // Clears the tail's colour function so that the flat colour set next applies to the stars.
        mesh.ClearFunctions();
        mesh.SetColor({1.0f, 1.0f, 0.9f, 1});
        // The ring is centred on the stars bone's rest head, the same point PlaceStars uses as its
        // centre while he stands.
        const CVec3 centre = skeleton.Bone(skeleton.Find("stars")).m_head;
        for (int star = 0; star < 5; ++star) {
            // Five stars, 72 degrees apart around z.
            float angle = static_cast<float>(star) * 72.0f;
            CMatrix place = matrix::Multiply(EulerDegrees(0, 0, angle), matrix::Translation(centre.x, centre.y, centre.z));
            mesh.SetPlacement(place);
            // A flat five-pointed star facing outwards from the ring, 0.6 from its centre.
            for (int point = 0; point < 5; ++point) {
                // Outer points lie every 72 degrees at radius 0.2, with inner corners 36 degrees
                // to either side at radius 0.08. Each point is two triangles fanned from the
                // star's middle.
                float a0 = (static_cast<float>(point) * 72.0f) * 3.14159265f / 180.0f;
                float a1 = a0 + 36.0f * 3.14159265f / 180.0f;
                float a2 = a0 - 36.0f * 3.14159265f / 180.0f;
                CVec3 outer{0.62f, std::cos(a0) * 0.2f, std::sin(a0) * 0.2f};
                CVec3 inner1{0.62f, std::cos(a1) * 0.08f, std::sin(a1) * 0.08f};
                CVec3 inner2{0.62f, std::cos(a2) * 0.08f, std::sin(a2) * 0.08f};
                CVec3 middle{0.62f, 0, 0};
                mesh.AddTriangle(middle, inner2, outer);
                mesh.AddTriangle(middle, outer, inner1);
            }
        }
        mesh.SetPlacement(matrix::Identity());
    }
    // Only the knocked-down mesh contains star triangles, but both variants carry the stars bone
    // that the clips shrink or spin.
    mesh.FillGeometry(model, knockedDown ? u"dezuv_down_mesh" : u"dezuv_mesh");
}

}  // namespace assetgen
