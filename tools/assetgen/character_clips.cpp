/*
 * Builds the animation clips for Mabu, his stick and Dezuv by sampling pose functions of clip time
 * at evenly spaced key times and passing the poses to each skeleton's AddClip. Every pose function
 * starts from the rest pose and sets rotations and offsets on bones. The multi-phase clips (the
 * attack, the fall and getting up) choose a phase from the normalised time and blend sub-poses
 * with BlendPoses. The stick clips re-run Mabu's pose functions at the same key times and record
 * his right hand's global matrix as the grip track. Bone indices are looked up by name once and
 * then cached.
 */
#include "character_clips.h"

#include "character_models.h"

#include <cmath>

namespace assetgen {

namespace {

constexpr float PI = 3.14159265358979f;

// Key spacing: at least one key per tick at the speed each clip plays at.
constexpr float MABU_STOP_STEP = 1.0f;
// Each step is below the clip time that passes per tick at the speed its clip plays at: 0.28 under
// walk's 0.48, 0.32 under attack's 0.64, 0.42 under Dezuv's walk at 0.64 or 0.8, 0.4 under the
// fall's 0.48, and 0.16 equal to getting up's 0.16.
constexpr float MABU_WALK_STEP = 0.28f;
constexpr float MABU_ATTACK_STEP = 0.32f;
constexpr float DEZUV_STAND_STEP = 1.0f;
constexpr float DEZUV_WALK_STEP = 0.42f;
constexpr float DEZUV_DOWN_STEP = 0.4f;
constexpr float DEZUV_DOWNDOWN_STEP = 0.25f;
constexpr float DEZUV_UP_STEP = 0.16f;

// Linear mix: t = 0 gives a and t = 1 gives b; values of t outside 0..1 extrapolate.
float Mix(float a, float b, float t) { return a + (b - a) * t; }

// Blends two poses bone by bone and loops over a's size, so b must come from the same skeleton and
// be at least as long. If either pose sets a bone by its full local matrix, both local matrices
// are blended; the skeleton rebuilds the other pose's matrix from its rotation and offset.
// Otherwise the rotation and the offset are blended separately.
CPose BlendPoses(const CSkeleton& skeleton, const CPose& a, const CPose& b, float t) {
    CPose blended(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].m_hasLocal || b[i].m_hasLocal) {
            blended[i].m_hasLocal = true;
            blended[i].m_local = matrix::Blend(skeleton.LocalMatrix(static_cast<int>(i), a[i]),
                                               skeleton.LocalMatrix(static_cast<int>(i), b[i]), t);
        } else {
            blended[i].m_rotation = BlendRotation(a[i].m_rotation, b[i].m_rotation, t);
            blended[i].m_offset = Lerp(a[i].m_offset, b[i].m_offset, t);
        }
    }
    return blended;
}

// ---- Mabu -------------------------------------------------------------

struct CMabuBones {
    // Indices into Mabu's skeleton, resolved by bone name.
    int body, head, sprout, armR, handR, armL, handL, legR, footR, legL, footL, scarf;
};

const CMabuBones& MabuBones() {
    // Resolved on the first call only, under C++ static initialisation; later calls just read the
    // cached struct.
    static const CMabuBones bones = [] {
        const CSkeleton& s = MabuSkeleton();
        return CMabuBones{s.Find("body"),  s.Find("head"),   s.Find("sprout"), s.Find("arm_R"),
                          s.Find("hand_R"), s.Find("arm_L"), s.Find("hand_L"), s.Find("leg_R"),
                          s.Find("foot_R"), s.Find("leg_L"), s.Find("foot_L"), s.Find("scarf")};
    }();
    return bones;
}

CVec3 BindArm(int arm, int hand) {
    const CSkeleton& s = MabuSkeleton();
    // The rest direction from shoulder to wrist. For the right arm this is (0, 0.6, -0.4) minus
    // (0, 0.44, 0), giving (0, 0.16, -0.4) normalised: down and a little outwards.
    return Normalize(s.Bone(hand).m_head - s.Bone(arm).m_head);
}

// A direction in Mabu's body frame: azimuth 0 is his right (+y), 90 his
// front (-x), 180 his left; elevation up from the horizontal.
CVec3 Polar(float azimuthDegrees, float elevationDegrees) {
    // Example: azimuth 90 with elevation 0 gives (-1, 0, 0), straight ahead. Azimuth 0 gives (0,
    // 1, 0). Elevation 90 gives (0, 0, 1) whatever the azimuth.
    float a = azimuthDegrees * PI / 180.0f, e = elevationDegrees * PI / 180.0f;
    return {-std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), std::sin(e)};
}

// The right arm aimed along `arm` (body frame), and the wrist turned so that
// the stick in the hand points along `stick`.
void AimRightArm(CPose* pose, CVec3 arm, CVec3 stick) {
    const CMabuBones& b = MabuBones();
    // Rotates the rest arm direction onto the requested one. `arm` is normalised first, so it need
    // not be unit length.
    CMatrix armRotation = RotationBetween(BindArm(b.armR, b.handR), Normalize(arm));
    // The stick direction seen from the forearm: undo the arm's rotation.
    CVec3 inArm = TransformDirection(Normalize(stick), matrix::Transpose(armRotation));
    (*pose)[static_cast<size_t>(b.armR)].m_rotation = armRotation;
    (*pose)[static_cast<size_t>(b.handR)].m_rotation = RotationBetween(MabuStickDirection(), inArm);
}

// Only aims the left arm; the left hand keeps its rest rotation.
CMatrix LeftArm(CVec3 arm) {
    const CMabuBones& b = MabuBones();
    return RotationBetween(BindArm(b.armL, b.handL), Normalize(arm));
}

// breathe is 0 at p = 0 and p = 1 and reaches 1 at p = 0.5 (time 12), where it lifts the body by
// 0.02. The body height is therefore the same at the loop's two ends.
CPose MabuIdle(float time) {
    const CMabuBones& b = MabuBones();
    float p = time / MABU_STOP_LENGTH;
    float breathe = 0.5f - 0.5f * std::cos(2 * PI * p);
    CPose pose = MabuSkeleton().RestPose();
    pose[b.body].m_offset = {0, 0, 0.02f * breathe};
    pose[b.head].m_rotation = EulerDegrees(2.5f * Wave(p), 0, 2.0f * Wave(2 * p));
    pose[b.sprout].m_rotation = EulerDegrees(8.0f * Wave(2 * p), 4.0f * Wave(p), 0);
    AimRightArm(&pose, {-0.3f, 0.35f, -0.88f + 0.03f * Wave(p)}, {-0.75f, 0.15f, 0.64f});
    pose[b.armL].m_rotation = LeftArm({0.05f + 0.04f * Wave(p), -0.38f, -0.92f});
    pose[b.scarf].m_rotation = EulerDegrees(3.0f * Wave(p), -6.0f * breathe, 0);
    return pose;
}

CPose MabuWalk(float time) {
    const CMabuBones& b = MabuBones();
    float p = time / MABU_WALK_LENGTH;
    float w = Wave(p);
    // Uses 4πp, so there are two lifts per cycle, one for each step: 0 at p = 0, 1 at p = 0.25, 0
    // again at p = 0.5.
    float bounce = 0.5f - 0.5f * std::cos(4 * PI * p);
    CPose pose = MabuSkeleton().RestPose();
    pose[b.body].m_offset = {0, 0, 0.07f * bounce};
    pose[b.body].m_rotation = EulerDegrees(3.0f * w, -10.0f, 8.0f * w);
    pose[b.head].m_rotation = EulerDegrees(-2.0f * w, 6.0f, -5.0f * w);
    pose[b.sprout].m_rotation = EulerDegrees(0, 18.0f + 12.0f * bounce, 0);
    pose[b.legR].m_rotation = EulerDegrees(0, 42.0f * w, 0);
    pose[b.legL].m_rotation = EulerDegrees(0, -42.0f * w, 0);
    // fmax lifts each leg only while w has its sign, so at most one leg is raised at a time.
    pose[b.legR].m_offset = {0, 0, 0.08f * std::fmax(0.0f, w)};
    pose[b.legL].m_offset = {0, 0, 0.08f * std::fmax(0.0f, -w)};
    pose[b.footR].m_rotation = EulerDegrees(0, -18.0f * w, 0);
    pose[b.footL].m_rotation = EulerDegrees(0, 18.0f * w, 0);
    // The left arm swings about azimuth 180, which is his left side, by up to 38 degrees each way.
    pose[b.armL].m_rotation = LeftArm(Polar(180.0f + 38.0f * w, -62.0f));
    AimRightArm(&pose, {-0.4f - 0.15f * w, 0.35f, -0.83f}, {-0.8f, 0.1f, 0.6f + 0.1f * w});
    pose[b.scarf].m_rotation = EulerDegrees(6.0f * w, -50.0f - 12.0f * bounce, 0);
    return pose;
}

// The swing itself: u = 0 is the wound-up pose (stick raised behind the
// right shoulder), u = 1 the follow-through on the left.
CPose MabuSwing(float u) {
    const CMabuBones& b = MabuBones();
    // Half even sweep, half eased: the stick keeps moving through the front.
    float arc = 0.5f * u + 0.5f * u * u * (3 - 2 * u);
    CPose pose = MabuSkeleton().RestPose();
    float twist = Mix(-32.0f, 38.0f, arc);
    pose[b.body].m_rotation = EulerDegrees(0, Mix(6.0f, -10.0f, arc), twist);
    // The dip is zero at u = 0 and u = 1, so the held poses keep the rest height. It is deepest,
    // 0.04, at u = 0.5.
    pose[b.body].m_offset = {0, 0, -0.04f * std::sin(PI * u)};
    pose[b.head].m_rotation = EulerDegrees(0, 0, -0.6f * twist);
    // The arm sweeps from behind the right shoulder (azimuth -25, raised 38) through straight
    // ahead (azimuth 90, at arc of about 0.62) to the left side (160). The stick's own azimuth
    // starts 30 degrees behind the arm and ends 20 degrees past it.
    float azimuth = Mix(-25.0f, 160.0f, arc), elevation = Mix(38.0f, -8.0f, arc);
    float stickAzimuth = azimuth + Mix(-30.0f, 20.0f, arc), stickElevation = Mix(48.0f, -12.0f, arc);
    AimRightArm(&pose, Polar(azimuth, elevation), Polar(stickAzimuth, stickElevation));
    pose[b.armL].m_rotation = LeftArm(Polar(Mix(150.0f, 235.0f, arc), Mix(-45.0f, -35.0f, arc)));
    pose[b.legL].m_rotation = EulerDegrees(0, Mix(0.0f, 24.0f, arc), 0);
    pose[b.legR].m_rotation = EulerDegrees(0, Mix(6.0f, -16.0f, arc), 0);
    pose[b.footL].m_rotation = EulerDegrees(0, Mix(0.0f, -14.0f, arc), 0);
    pose[b.sprout].m_rotation = EulerDegrees(Mix(-20.0f, 30.0f, arc), 10.0f, 0);
    pose[b.scarf].m_rotation = EulerDegrees(Mix(25.0f, -25.0f, arc), -35.0f, 0);
    return pose;
}

// Phases by t = time / 10. Up to time 1.6 the pose blends from MabuIdle(0) into the wound-up
// swing. From 1.6 to 5.6 the swing plays, from 5.6 to 7.2 the follow-through is held, and then the
// pose blends back to MabuIdle(0). Example: time 3.6 gives t = 0.36, u = 0.5 and arc = 0.5, with
// the arm at azimuth 67.5, close to straight ahead.
CPose MabuAttack(float time) {
    const CSkeleton& s = MabuSkeleton();
    float t = time / MABU_ATTACK_LENGTH;
    const float windEnd = 0.16f, swingEnd = 0.56f, holdEnd = 0.72f;
    if (t < windEnd) return BlendPoses(s, MabuIdle(0), MabuSwing(0), SmoothStep(0, windEnd, t));
    if (t < swingEnd) return MabuSwing((t - windEnd) / (swingEnd - windEnd));
    if (t < holdEnd) return MabuSwing(1);
    return BlendPoses(s, MabuSwing(1), MabuIdle(0), SmoothStep(holdEnd, 1.0f, t));
}

// The stick's grip follows Mabu's right hand: the hand's model-space matrix
// with its translation taken into the stick's units.
void AddStickClip(CModelData* model, const std::u16string& id, const std::vector<float>& keyTimes,
                  const std::function<CPose(float)>& mabuPose) {
    // Each key re-runs Mabu's pose function. To keep the grip on the hand, the key times and
    // function must match those of the corresponding Mabu clip.
    const CSkeleton& s = MabuSkeleton();
    std::vector<CMatrix> grips;
    for (float time : keyTimes) {
        CMatrix hand = s.GlobalMatrices(mabuPose(time))[static_cast<size_t>(MabuBones().handR)];
        // Elements 12 to 14 are treated as the translation. Only they are scaled into the stick's
        // units; the rotation part is kept as it is.
        for (int axis = 12; axis < 15; ++axis) hand.m_elements[axis] *= MABU_TO_STICK;
        grips.push_back(hand);
    }
    // One track, for the stick skeleton's grip bone, with one matrix per key time.
    AddClipTracks(model, id, keyTimes, {u"grip"}, {grips});
}

// ---- Dezuv ------------------------------------------------------------

struct CDezuvBones {
    // Indices into Dezuv's skeleton, resolved by bone name once and cached like Mabu's.
    int hips, top, stars, armR, armL, legR, legL, tail1, tail2;
};

const CDezuvBones& DezuvBones() {
    static const CDezuvBones bones = [] {
        const CSkeleton& s = DezuvSkeleton();
        return CDezuvBones{s.Find("hips"),  s.Find("top"),   s.Find("stars"), s.Find("arm_R"), s.Find("arm_L"),
                           s.Find("leg_R"), s.Find("leg_L"), s.Find("tail1"), s.Find("tail2")};
    }();
    return bones;
}

// The stars ring hidden (shrunk to nothing) or shown above the lying head.
void PlaceStars(CPose* pose, float scale, float spinDegrees, bool lying) {
    const CSkeleton& s = DezuvSkeleton();
    const CDezuvBones& b = DezuvBones();
    // When standing, the centre is the stars bone's rest head above the head part. When lying, it
    // is a fixed model-space point at x = -1.45, two units above the sole line.
    CVec3 centre = lying ? CVec3{-1.45f, 0.0f, DEZUV_SOLE_Z + 2.0f} : s.Bone(b.stars).m_head;
    // Scale 0.01 is the callers' "hidden" value and 1 is full size. The spin turns the ring about
    // z.
    CMatrix global = matrix::Multiply(matrix::Multiply(EulerDegrees(0, 0, spinDegrees), matrix::Scaling(scale, scale, scale)),
                                      matrix::Translation(centre.x, centre.y, centre.z));
    // Given as a model-space matrix rather than relative to the parent bone, so the ring's
    // placement does not depend on how the hips and top are posed.
    s.PlaceInModel(pose, b.stars, global);
}

CPose DezuvStand(float time) {
    const CDezuvBones& b = DezuvBones();
    float p = time / DEZUV_STAND_LENGTH;
    CPose pose = DezuvSkeleton().RestPose();
    // The hips bob between 0 and 0.03, peaking at p = 0.5 and back at rest at both ends of the
    // loop.
    pose[b.hips].m_offset = {0, 0, 0.03f * (0.5f - 0.5f * std::cos(2 * PI * p))};
    pose[b.top].m_rotation = EulerDegrees(3.0f * Wave(p), 2.0f * Wave(2 * p), 4.0f * Wave(p));
    pose[b.armR].m_rotation = EulerDegrees(6.0f * Wave(2 * p), 0, 0);
    pose[b.armL].m_rotation = EulerDegrees(-6.0f * Wave(2 * p), 0, 0);
    pose[b.tail1].m_rotation = EulerDegrees(0, 0, 14.0f * Wave(2 * p));
    pose[b.tail2].m_rotation = EulerDegrees(0, 0, 20.0f * Wave(2 * p + 0.15f));
    PlaceStars(&pose, 0.01f, 0, false);
    return pose;
}

CPose DezuvWalk(float time) {
    const CDezuvBones& b = DezuvBones();
    float p = time / DEZUV_WALK_LENGTH;
    float w = Wave(p);
    CPose pose = DezuvSkeleton().RestPose();
    // Uses 4πp, giving two rises of up to 0.1 per cycle. Legs and arms swing in opposition through
    // ±w.
    pose[b.hips].m_offset = {0, 0, 0.1f * (0.5f - 0.5f * std::cos(4 * PI * p))};
    pose[b.hips].m_rotation = EulerDegrees(9.0f * w, 0, 6.0f * w);
    pose[b.top].m_rotation = EulerDegrees(-6.0f * w, 6.0f, 0);
    pose[b.legR].m_rotation = EulerDegrees(0, -32.0f * w, 0);
    pose[b.legL].m_rotation = EulerDegrees(0, 32.0f * w, 0);
    pose[b.armR].m_rotation = EulerDegrees(0, 28.0f * w, 0);
    pose[b.armL].m_rotation = EulerDegrees(0, -28.0f * w, 0);
    pose[b.tail1].m_rotation = EulerDegrees(0, 0, 22.0f * w);
    // tail2 runs 0.12 of a cycle behind tail1 through Wave(p - 0.12), so the tip trails the base.
    pose[b.tail2].m_rotation = EulerDegrees(0, 0, 28.0f * Wave(p - 0.12f));
    PlaceStars(&pose, 0.01f, 0, false);
    return pose;
}

// On his back with the legs in the air; `roll` rocks the head part, `kick`
// twitches the legs, the stars circle above the head.
CPose DezuvLying(float roll, float kick, float starScale, float starSpin) {
    const CDezuvBones& b = DezuvBones();
    CPose pose = DezuvSkeleton().RestPose();
    // A -90 degree turn about y lays the whole body on its back. The offset raises it by 0.5 and
    // moves it 0.2 back.
    pose[b.hips].m_rotation = EulerDegrees(0, -90.0f, 0);
    pose[b.hips].m_offset = {-0.2f, 0, 0.5f};
    pose[b.top].m_rotation = EulerDegrees(0, 0, roll);
    pose[b.legR].m_rotation = EulerDegrees(8.0f, -55.0f + kick, 0);
    pose[b.legL].m_rotation = EulerDegrees(-8.0f, -55.0f - kick, 0);
    pose[b.armR].m_rotation = EulerDegrees(-45.0f, -20.0f, 0);
    pose[b.armL].m_rotation = EulerDegrees(45.0f, -20.0f, 0);
    // The tail points down into the ground once he lies on his back: turn it
    // out to one side, rising a little (+x of the hips is up while he lies).
    pose[b.tail1].m_rotation = RotationBetween({-1, 0, 0}, Normalize(CVec3{0.45f, -1.0f, 0}));
    // The second tail segment swings with half the leg kick on top of a fixed 25 degrees.
    pose[b.tail2].m_rotation = EulerDegrees(0, 0, 25.0f + 0.5f * kick);
    PlaceStars(&pose, starScale, starSpin, true);
    return pose;
}

// The fall: knocked back (he faces the stick, so backwards is away from it),
// tipping over onto his back with a bounce, the stars popping up on landing.
CPose DezuvDown(float time) {
    // Phases by t = time / 8: until time 1.2 the recoil pose holds, to 4.8 he falls, to 6.8 he
    // bounces on landing, and after that he lies still.
    const CSkeleton& s = DezuvSkeleton();
    const CDezuvBones& b = DezuvBones();
    float t = time / DEZUV_DOWN_LENGTH;
    // The lying target has full-size stars. During the fall they are placed again at 0.01 after
    // blending, so they stay hidden until he lands.
    CPose lying = DezuvLying(0, 0, 1, 0);
    CPose hit = DezuvSkeleton().RestPose();
    hit[b.hips].m_rotation = EulerDegrees(0, -15.0f, 0);
    hit[b.top].m_rotation = EulerDegrees(0, -12.0f, 0);
    hit[b.armR].m_rotation = EulerDegrees(-70.0f, 0, 0);
    hit[b.armL].m_rotation = EulerDegrees(70.0f, 0, 0);
    hit[b.legR].m_rotation = EulerDegrees(0, -15.0f, 0);
    hit[b.legL].m_rotation = EulerDegrees(0, -15.0f, 0);
    PlaceStars(&hit, 0.01f, 0, true);
    if (t < 0.15f) return hit;
    if (t < 0.6f) {
        // Falling faster and faster: the tilt goes with the square of the time.
        float f = (t - 0.15f) / 0.45f;
        // Example: f = 0.5 (time 3.0) gives a tilt of 0.25, only a quarter of the way. f = 1
        // reaches the lying pose.
        float tilt = f * f;
        CPose pose = BlendPoses(s, hit, lying, tilt);
        PlaceStars(&pose, 0.01f, 0, true);
        return pose;
    }
    // The star scale follows SmoothStep from t = 0.62 to 0.85 (time 4.96 to 6.8), so the ring
    // grows during the bounce.
    CPose pose = DezuvLying(0, 0, SmoothStep(0.62f, 0.85f, t), 0);
    if (t < 0.85f) {
        // bounce is 0 at t = 0.6 and t = 0.85 and peaks at t = 0.725 (time 5.8). It lifts the hips
        // by up to 0.12 and rocks them by up to 9 degrees, meeting the plain lying pose at both
        // ends.
        float bounce = std::sin(PI * (t - 0.6f) / 0.25f);
        pose[b.hips].m_rotation = EulerDegrees(0, -90.0f + 9.0f * bounce, 0);
        pose[b.hips].m_offset = {-0.2f, 0, 0.5f + 0.12f * bounce};
    }
    return pose;
}

CPose DezuvDownDown(float time) {
    float t = time / DEZUV_DOWNDOWN_LENGTH;
    // The star spin of 720·t makes two whole turns over the clip, so the ring has the same angle
    // at its first and last keys.
    return DezuvLying(24.0f * Wave(3 * t), 10.0f * Wave(4 * t), 1, 720.0f * t);
}

// Getting up: sit up, hop to the feet, shake the head, and end in the first
// pose of the walk.
CPose DezuvUp(float time) {
    const CSkeleton& s = DezuvSkeleton();
    const CDezuvBones& b = DezuvBones();
    // Phases by t = time / 5. He lies still until time 0.75, sits up until 2.5, and hops into
    // walkStart until 3.75. The head shake fills the rest.
    float t = time / DEZUV_UP_LENGTH;
    // Stars are kept at 0.01 here, in sitting and in walkStart, so the ring stays hidden for the
    // whole clip.
    CPose lying = DezuvLying(0, 0, 0.01f, 0);
    CPose sitting = DezuvSkeleton().RestPose();
    sitting[b.hips].m_rotation = EulerDegrees(0, -25.0f, 0);
    sitting[b.hips].m_offset = {-0.15f, 0, 0.1f};
    sitting[b.legR].m_rotation = EulerDegrees(0, -60.0f, 0);
    sitting[b.legL].m_rotation = EulerDegrees(0, -60.0f, 0);
    sitting[b.armR].m_rotation = EulerDegrees(-20.0f, 30.0f, 0);
    sitting[b.armL].m_rotation = EulerDegrees(20.0f, 30.0f, 0);
    sitting[b.top].m_rotation = EulerDegrees(0, 10.0f, 0);
    PlaceStars(&sitting, 0.01f, 0, false);
    CPose walkStart = DezuvWalk(0);
    if (t < 0.15f) return lying;
    if (t < 0.5f) return BlendPoses(s, lying, sitting, SmoothStep(0.15f, 0.5f, t));
    if (t < 0.75f) {
        float u = (t - 0.5f) / 0.25f;
        CPose pose = BlendPoses(s, sitting, walkStart, SmoothStep(0, 1, u));
        // Added to the blended offset so the hop rides on the sit-to-stand move. It peaks at 0.35
        // when u = 0.5 and is zero at both ends.
        pose[b.hips].m_offset = pose[b.hips].m_offset + CVec3{0, 0, 0.35f * std::sin(PI * u)};
        return pose;
    }
    // A head shake that dies away to nothing at the end.
    float u = (t - 0.75f) / 0.25f;
    CPose pose = walkStart;
    // The amplitude falls with (1 - u), from 22 at u = 0 to 0 at u = 1, so the last key is
    // DezuvWalk(0) as it stands.
    CMatrix shake = EulerDegrees(0, 0, 22.0f * Wave(2 * u) * (1 - u));
    // Composed with walkStart's top rotation rather than replacing it.
    pose[b.top].m_rotation = matrix::Multiply(shake, pose[b.top].m_rotation);
    return pose;
}

}  // namespace

void AddMabuStop(CModelData* model) {
    // Each Add function below pairs a clip id with its length, key step and pose function from
    // above.
    MabuSkeleton().AddClip(model, u"mabu_stop", KeyTimes(MABU_STOP_LENGTH, MABU_STOP_STEP), MabuIdle);
}
void AddMabuWalk(CModelData* model) {
    MabuSkeleton().AddClip(model, u"mabu_walk", KeyTimes(MABU_WALK_LENGTH, MABU_WALK_STEP), MabuWalk);
}
void AddMabuAttack(CModelData* model) {
    MabuSkeleton().AddClip(model, u"mabu_attack", KeyTimes(MABU_ATTACK_LENGTH, MABU_ATTACK_STEP), MabuAttack);
}
void AddStickStop(CModelData* model) {
    // Uses the same key times and pose function as AddMabuStop; the grip track only stays on the
    // hand if they match.
    AddStickClip(model, u"mabu_stick_stop", KeyTimes(MABU_STOP_LENGTH, MABU_STOP_STEP), MabuIdle);
}
void AddStickWalk(CModelData* model) {
    AddStickClip(model, u"mabu_stick_walk", KeyTimes(MABU_WALK_LENGTH, MABU_WALK_STEP), MabuWalk);
}
void AddStickAttack(CModelData* model) {
    AddStickClip(model, u"mabu_stick_attack", KeyTimes(MABU_ATTACK_LENGTH, MABU_ATTACK_STEP), MabuAttack);
}
void AddDezuvStand(CModelData* model) {
    DezuvSkeleton().AddClip(model, u"dezuv_stand", KeyTimes(DEZUV_STAND_LENGTH, DEZUV_STAND_STEP), DezuvStand);
}
void AddDezuvWalk(CModelData* model) {
    DezuvSkeleton().AddClip(model, u"dezuv_walk", KeyTimes(DEZUV_WALK_LENGTH, DEZUV_WALK_STEP), DezuvWalk);
}
void AddDezuvUp(CModelData* model) {
    DezuvSkeleton().AddClip(model, u"dezuv_down_up", KeyTimes(DEZUV_UP_LENGTH, DEZUV_UP_STEP), DezuvUp);
}
void AddDezuvDown(CModelData* model) {
    DezuvSkeleton().AddClip(model, u"dezuv_down", KeyTimes(DEZUV_DOWN_LENGTH, DEZUV_DOWN_STEP), DezuvDown);
}
void AddDezuvDownDown(CModelData* model) {
    DezuvSkeleton().AddClip(model, u"dezuv_down_down", KeyTimes(DEZUV_DOWNDOWN_LENGTH, DEZUV_DOWNDOWN_STEP), DezuvDownDown);
}

// Evaluates the attack pose at one time. The result is in Mabu's model units and is not scaled by
// MABU_TO_STICK.
CStickTip StickTipDuringAttack(float time, float alongStick) {
    const CSkeleton& s = MabuSkeleton();
    const int hand = MabuBones().handR;
    CMatrix global = s.GlobalMatrices(MabuAttack(time))[static_cast<size_t>(hand)];
    CVec3 grip = s.Bone(hand).m_head;
    // The point alongStick units from the grip along the stick's rest direction. Only its offset
    // from the grip goes through the hand's global matrix.
    CVec3 bindPoint = grip + MabuStickDirection() * alongStick;
    CVec3 posed = TransformPoint(bindPoint - grip, global);
    return {posed.x, posed.y, posed.z};
}

}  // namespace assetgen
