// CDezuv: the enemy ("DEZUV"). It wanders: it walks forward 0.25 a tick,
// turns 20 degrees a tick towards a heading drawn from the world's random
// generator every eleventh tick, turns around once at an obstacle and is
// pushed off it, falls when nothing is under it and never sinks below its
// floor contact − 0.6. A stick hit knocks it down: it slides back away from
// the player (0.4167, 0.3472, … for 12 ticks) while its knocked-down model
// plays "DOWN" and "DOWNDOWN", then its normal model plays "UP" and it walks
// on at speed 5.
//
// Model key 0 is the normal model ("STOP", "WALK", "UP"), key 1 the
// knocked-down one ("DOWN", "DOWNDOWN"). All of it runs in PostCollision.
// The last good position R, the fall speed, the turn countdown and the
// turned-around flag are members, so that tests can build several worlds.
//
// Threads: the frame timer's thread only.
#pragma once

#include "game/CCharacterBase.h"
#include "game/FallSafetyNet.h"

struct CGameWorld;

class CDezuv : public CCharacterBase {
public:
    uint8_t m_isDown = 0;
    float m_knockSpeed = 0.0f;
    float m_knockDir[2] = {0, 0};
    float m_wanderHeading = 0.0f;
    float m_walkSpeed = 0.25f;
    uint8_t m_hitSoundOn = 0;
    CGameWorld* m_world;
    float m_goodPosition[4] = {0, 0, 0, 0};  // R
    float m_fallSpeed = START_FALL_SPEED;
    CFallSafetyNet m_safetyNet;  // where the enemy last stood
    int32_t m_turnCountdown = 10;
    uint8_t m_turnedAround = 0;

    static constexpr float START_FALL_SPEED = 0.05f;
    static constexpr float MAX_FALL_SPEED = 1000.0f;

    explicit CDezuv(CGameWorld* world) : m_world(world) {}

    void PostCollision() override;

private:
    void StepDownSequence();
    void KnockBack();
    void Wander();
    // Moves the colliders and runs the collision test with the stick left
    // out. The stick is no obstacle for the enemy, and the test keeps one
    // wall contact only: a swing that touched the enemy would otherwise hide
    // the fence it walks or is knocked into.
    void RetestWithoutStick();
    bool HasWallContactOtherThan(const char16_t* name, const char16_t* other = nullptr) const;
};
