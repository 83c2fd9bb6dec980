// The characters' animation clips, made from pose functions of clip time.
//
// Clip time is what the engine derives from a model's frame counter: 8 per
// tick (30 ms) times the clip speed / 50. The game plays Mabu's and the
// stick's "STOP" and "WALK" at speed 3 (0.48 per tick) and "ATTACK" at speed
// 4 (0.64 per tick); Dezuv's "WALK" at 4, later 5, "DOWN" at 3, "DOWNDOWN"
// and "UP" at 1 (0.16 per tick). The lengths below follow from that:
//
// - Looping clips ("STOP", "WALK") end in the pose they start with, so the
//   engine's restart (it shows the last pose, then counts from 0) is seamless.
// - Mabu's "ATTACK" lasts 10 (16 ticks, about half a second) and ends in the
//   pose "STOP" starts with; the swing passes in front of him in its middle.
// - Dezuv's "DOWN" ends lying on his back in the pose "DOWNDOWN" starts and
//   ends with (a dizzy wobble in between); "UP" starts there and ends in the
//   pose "WALK" starts with.
// - The stick's clips use Mabu's key times, and each key puts the grip where
//   Mabu's right hand is at that time, so the two stay in step.
#pragma once

#include "assets/CModelData.h"

namespace assetgen {

constexpr float MABU_STOP_LENGTH = 24.0f;
constexpr float MABU_WALK_LENGTH = 5.04f;
constexpr float MABU_ATTACK_LENGTH = 10.0f;
constexpr float DEZUV_STAND_LENGTH = 12.0f;
constexpr float DEZUV_WALK_LENGTH = 6.72f;
constexpr float DEZUV_DOWN_LENGTH = 8.0f;
constexpr float DEZUV_DOWNDOWN_LENGTH = 10.0f;
constexpr float DEZUV_UP_LENGTH = 5.0f;

// Each appends one clip to the model (which must hold that character's bones).
void AddMabuStop(CModelData* model);
void AddMabuWalk(CModelData* model);
void AddMabuAttack(CModelData* model);
void AddStickStop(CModelData* model);
void AddStickWalk(CModelData* model);
void AddStickAttack(CModelData* model);
void AddDezuvStand(CModelData* model);
void AddDezuvWalk(CModelData* model);
void AddDezuvUp(CModelData* model);
void AddDezuvDown(CModelData* model);
void AddDezuvDownDown(CModelData* model);

// Where the tip of the stick is (Mabu's model units, Mabu at his origin) at
// a time of the attack clip: what the stick's collider follows.
struct CStickTip {
    float m_x, m_y, m_z;
};
CStickTip StickTipDuringAttack(float time, float alongStick);

}  // namespace assetgen
