// CMabu: the player ("MABU1"). The arrow keys turn and walk it on the ground
// plane, the space bar swings the stick. Every tick it turns towards its
// target heading by at most 30 degrees and walks along −H at 0.1, 0.2, then
// 0.3 a tick; after the collision pass it slides along walls and fences,
// shoves the enemy, falls with a doubling speed when nothing is under it and
// stands 0.4 above its floor contact, carries the stick and moves the camera
// behind itself.
//
// The last good position G, the last shoved enemy position Q and the fall
// speed are members, so that tests can build several worlds.
//
// Threads: key handlers on the main thread, Update and PostCollision on the
// frame timer's thread, never at once (the view's scene lock).
#pragma once

#include "game/CCharacterBase.h"
#include "game/FallSafetyNet.h"

struct CGameWorld;

class CMabu : public CCharacterBase {
public:
    uint8_t m_isWalking = 0;
    uint8_t m_isAttacking = 0;
    uint8_t m_attackSoundOn = 0;
    CGameWorld* m_world;
    float m_goodPosition[4] = {0, 0, 0, 0};  // G
    float m_shovedEnemy[2] = {0, 0};         // Q
    float m_fallSpeed = START_FALL_SPEED;
    CFallSafetyNet m_safetyNet;  // where the player last stood

    static constexpr float START_FALL_SPEED = 0.05f;
    // The fall speed doubles each tick in the air up to this, so that a long
    // fall never makes a position infinite.
    static constexpr float MAX_FALL_SPEED = 1000.0f;
    // Below this length the slide direction N − H counts as zero.
    static constexpr double SLIDE_EPSILON = 1e-3;

    explicit CMabu(CGameWorld* world) : m_world(world) {}

    void Update() override;
    void PostCollision() override;
    void OnKeyDown(uint32_t key) override;
    void OnKeyUp(uint32_t key) override;

private:
    void UpdateAttackState(CCharacterBase* stick);
    void ShoveEnemy(CCharacterBase& enemy, const float heading[3]);
    // Whether the player's place after a shove is clear of every wall but
    // the enemy it touches (a player shoving along a wall would otherwise
    // creep into it, untested). When it is, the contacts are left describing
    // that place with the enemy in it.
    bool StepIsFreeBeside(CCharacterBase& enemy);
    void SlideAlongWall(CCharacterBase* stick, const float heading[3]);
    void StandOrFall();
};
