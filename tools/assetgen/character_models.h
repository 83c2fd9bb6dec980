// The characters' models: Mabu (the hero), his stick and Dezuv (the enemy,
// standing and knocked down). Each is a skinned, textured mesh on its own
// skeleton, in model units; the scene scales them (Mabu 0.35, the stick 0.3,
// Dezuv 0.25).
//
// Facing: Mabu's front is model -x (the game turns him by his heading so that
// -x points where he walks) and his right hand is +y; Dezuv's front is +x
// (he walks along his facing) and his right is -y.
//
// Heights are set by how the game stands each character on the ground: Mabu's
// origin rests 0.4 world units above the ground, so his soles lie at
// -0.4 / 0.35 in model units; Dezuv's origin rests 0.6 below the ground, so his
// soles lie at +0.6 / 0.25.
//
// The stick is a model of its own that the scene places at Mabu's origin with
// Mabu's facing: its grip bone is Mabu's right hand expressed in the stick's
// units (Mabu's model units times MABU_TO_STICK), and its clips are made from
// Mabu's (character_clips.h), so stick and hand move together.
#pragma once

#include "skeleton.h"

namespace assetgen {

constexpr float MABU_SCALE = 0.35f;
constexpr float STICK_SCALE = 0.3f;
constexpr float DEZUV_SCALE = 0.25f;
constexpr float MABU_TO_STICK = MABU_SCALE / STICK_SCALE;

constexpr float MABU_REST_HEIGHT = 0.4f;   // world units from the ground up to Mabu's origin
constexpr float DEZUV_REST_DEPTH = 0.6f;   // world units from the ground down to Dezuv's origin
constexpr float MABU_SOLE_Z = -MABU_REST_HEIGHT / MABU_SCALE;
constexpr float DEZUV_SOLE_Z = DEZUV_REST_DEPTH / DEZUV_SCALE;

const CSkeleton& MabuSkeleton();
const CSkeleton& StickSkeleton();
const CSkeleton& DezuvSkeleton();

// The stick in Mabu's bind pose, in Mabu's model units: from the grip along
// this direction.
CVec3 MabuStickDirection();
constexpr float STICK_LENGTH = 1.6f;  // Mabu's model units, grip to tip

// Where Dezuv's body centre lies when he lies on his back (model units, the
// pose that the knocked-down clips end in).
CVec3 DezuvLyingBodyCentre();

void BuildMabuModel(CModelData* model);
void BuildStickModel(CModelData* model);
// `knockedDown`: the model of the knocked-down state (dizzy face, stars).
void BuildDezuvModel(CModelData* model, bool knockedDown);

}  // namespace assetgen
