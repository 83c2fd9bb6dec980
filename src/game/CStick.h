// CStick: the stick the player carries ("STICK"). It answers the player's
// keys without moving, so that its clips stay in step with the player's; it
// takes the player's place and facing every tick; during a swing it is the
// obstacle instead of the player, and touching the enemy then knocks it down
// and back, away from the player.
//
// Threads: as CMabu.
#pragma once

#include "game/CCharacterBase.h"

struct CGameWorld;

class CStick : public CCharacterBase {
public:
    uint8_t m_isWalking = 0;
    uint8_t m_isAttacking = 0;
    CGameWorld* m_world;

    explicit CStick(CGameWorld* world) : m_world(world) { m_isActive = 0; }

    void Update() override;
    void PostCollision() override;
    void OnKeyDown(uint32_t key) override;
    void OnKeyUp(uint32_t key) override;

    // The direction from the enemy towards the player in degrees, in
    // (−180, 180], for the offset (dx, dy) of the enemy from the player. When
    // both coincide the facing is 0 and the knock-back stays zero.
    static float FacingTowardsPlayer(float dx, float dy);
};
