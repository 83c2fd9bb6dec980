/*
 * Drives the carried stick from the player's keys and state. The key handlers only switch clips
 * through the shared controls, and Update copies the player's position and facing each tick.
 * PostCollision ends a finished swing or, while the swing touches the enemy, knocks that enemy
 * down once, away from the player.
 */
#include "game/CStick.h"

#include "core/Matrix.h"
#include "game/CDezuv.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/CharacterControls.h"
#include "game/GameContent.h"
#include "game/VectorMath.h"

#include <cmath>

using namespace controls;

void CStick::OnKeyDown(uint32_t key) {
    // Keys during a swing are ignored, so the swing clip runs to its end.
    if (m_isAttacking) return;
    if (IsArrowKey(key)) {
        StartWalking(*this, m_isWalking);
    } else if (key == KEY_SPACE) {
        StartSwing(*this, m_isWalking, m_isAttacking);
        m_isActive = 1;  // an obstacle at once
    }
}

void CStick::OnKeyUp(uint32_t key) { StopWalking(*this, m_isWalking); }

void CStick::Update() {
    const CCharacterBase* player = m_world->m_registry ? m_world->m_registry->FindObject(content::PLAYER) : nullptr;
    if (player == nullptr) return;
    const float* position = player->Position();
    PlaceAt(position[0], position[1], position[2]);
    const float* angles = player->Angles();
    SetAngles(angles[0], angles[1], angles[2]);
}

float CStick::FacingTowardsPlayer(float dx, float dy) {
    if (dx == 0.0f && dy == 0.0f) return 0.0f;  // 0/0: no direction to face
    // atan(dy / 0) is ±90 degrees, which the rule below turns into ∓90.
    float angle = static_cast<float>(std::atan(double(dy) / double(dx))) * 0.5f / matrix::ENGINE_PI * 360.0f;
    if (dx < 0.0f) angle += 180.0f;
    angle -= 180.0f;
    if (angle < -180.0f)
        angle += 360.0f;
    else if (angle > 180.0f)
        angle -= 360.0f;
    return angle;
}

void CStick::PostCollision() {
    CModelRegistry* registry = m_world->m_registry;
    CDezuv* enemy = registry ? dynamic_cast<CDezuv*>(registry->FindObject(content::ENEMY)) : nullptr;
    const CCharacterBase* player = registry ? registry->FindObject(content::PLAYER) : nullptr;
    if (!m_isAttacking) return;
    if (IsAnimationFinished(content::CLIP_ATTACK)) {
        m_isAttacking = 0;
        SwitchAnimation(content::CLIP_STOP, 0, 3.0f, 1, 0);
        return;
    }
    if (!m_onWall || m_wallObject == nullptr || !m_wallObject->m_name.Equals(content::ENEMY)) return;
    if (enemy == nullptr || enemy->m_isDown) return;

    // The down flag is set first, so later ticks of the same swing that still touch the enemy skip
    // the knock.
    enemy->m_isDown = 1;
    enemy->m_knockSpeed = 0.5f;
    static constexpr float NO_POSITION[4] = {0, 0, 0, 0};
    const float* p = player ? player->Position() : NO_POSITION;
    const float* e = enemy->Position();
    float dx = e[0] - p[0];
    float dy = e[1] - p[1];
    float away[3] = {dx, dy, 0.0f};
    float direction[3];
    vec::Normalized(away, direction);
    enemy->m_knockDir[0] = direction[0];
    enemy->m_knockDir[1] = direction[1];
    enemy->SetAngles(0.0f, 0.0f, FacingTowardsPlayer(dx, dy));
}
