// The key handling that the player and the stick share: both switch their
// clips on the same keys so that the stick's swing and walk stay in step with
// the player's; only the player also moves.
//
// Called from the key handlers, under the view's scene lock.
#pragma once

#include <cstdint>

class CCharacterBase;

namespace controls {

constexpr uint32_t KEY_SPACE = 0x20;
constexpr uint32_t KEY_LEFT = 0x25;
constexpr uint32_t KEY_UP = 0x26;
constexpr uint32_t KEY_RIGHT = 0x27;
constexpr uint32_t KEY_DOWN = 0x28;

inline bool IsArrowKey(uint32_t key) { return key >= KEY_LEFT && key <= KEY_DOWN; }

// An arrow key: the walk clip, switched only when not yet walking (key repeat
// sends more key-downs).
void StartWalking(CCharacterBase& object, uint8_t& isWalking);
// The space bar: the swing clip from its first frame.
void StartSwing(CCharacterBase& object, uint8_t& isWalking, uint8_t& isAttacking);
// Any key release: a walk ends in the standing clip; the speed is 0 in every case.
void StopWalking(CCharacterBase& object, uint8_t& isWalking);

// Degrees to radians with the game's constant 3.14159 (not full-precision pi).
inline float Radians(float degrees) { return degrees / 360.0f * 2.0f * 3.14159f; }

}  // namespace controls
