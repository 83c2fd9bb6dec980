#include "game/CMabu.h"

#include "audio/CSoundManager.h"
#include "audio/SoundIds.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/CharacterControls.h"
#include "game/GameContent.h"
#include "game/VectorMath.h"
#include "render/CRenderModel.h"

#include <algorithm>
#include <cstring>

using namespace controls;

void CMabu::OnKeyDown(uint32_t key) {
    if (m_isAttacking) return;
    switch (key) {
    case KEY_RIGHT: m_heading = 90.0f; break;
    case KEY_DOWN: m_heading = 0.0f; break;
    case KEY_LEFT: m_heading = 270.0f; break;
    case KEY_UP: m_heading = 180.0f; break;
    case KEY_SPACE:
        StartSwing(*this, m_isWalking, m_isAttacking);
        m_isActive = 0;  // the stick is the obstacle during a swing
        return;
    default: return;
    }
    StartWalking(*this, m_isWalking);
}

void CMabu::OnKeyUp(uint32_t key) { StopWalking(*this, m_isWalking); }

void CMabu::Update() {
    if (!m_isWalking) return;
    float turn = m_heading - Angles()[2];
    if (turn < -180.0f)
        turn += 360.0f;
    else if (turn > 180.0f)
        turn -= 360.0f;
    turn = turn < 0.0f ? std::max(turn, -30.0f) : std::min(turn, 30.0f);
    RotateBy(0.0f, 0.0f, turn);
    float facing = Angles()[2];
    if (facing < -180.0f)
        RotateBy(0.0f, 0.0f, 360.0f);
    else if (facing > 180.0f)
        RotateBy(0.0f, 0.0f, -360.0f);

    m_speed = std::min(m_speed + 0.1f, 0.3f);
    float heading[3];
    vec::HeadingVector(m_heading, heading);
    m_move[0] = heading[0] * m_speed;
    m_move[1] = heading[1] * m_speed;
    m_move[2] = 0.0f;
    MoveBy(-m_move[0], -m_move[1], 0.0f);
}

void CMabu::UpdateAttackState(CCharacterBase* stick) {
    CSoundManager* sound = m_world->m_sound;
    if (m_isAttacking) {
        if (!m_attackSoundOn) {
            m_attackSoundOn = 1;
            if (sound) {
                sound->SetLoop(SOUND_ATTACK, 0);
                sound->Play(SOUND_ATTACK);
            }
        }
        bool finished = IsAnimationFinished(content::CLIP_ATTACK);
        if (finished) {
            m_isAttacking = 0;
            m_attackSoundOn = 0;
            SwitchAnimation(content::CLIP_STOP, 0, 3.0f, 1, 0);
        }
        m_isActive = finished ? 1 : 0;
        if (stick) stick->m_isActive = finished ? 0 : 1;
        // The pass of this tick skipped the swinging player, so its contacts
        // say nothing; tested now, the player that ends its swing stands
        // where it stands instead of dropping (a drop each swing would sink
        // it through the ground under a quick run of swings).
        if (finished) m_world->Retest(*this);
        return;
    }
    m_isActive = 1;
    if (stick) stick->m_isActive = 0;
    m_attackSoundOn = 0;
    if (sound) sound->Stop(SOUND_ATTACK);  // on every tick without a swing
}

void CMabu::PostCollision() {
    CModelRegistry* registry = m_world->m_registry;
    CCharacterBase* stick = registry ? registry->FindObject(content::STICK) : nullptr;
    CCharacterBase* enemy = registry ? registry->FindObject(content::ENEMY) : nullptr;

    m_safetyNet.Started(*this);
    UpdateAttackState(stick);
    float heading[3];
    vec::HeadingVector(m_heading, heading);

    if (!m_onWall || m_wallObject == nullptr || m_wallObject->m_name.Equals(content::STICK))
        std::memcpy(m_goodPosition, Position(), sizeof m_goodPosition);
    else if (m_wallObject->m_name.Equals(content::ENEMY)) {
        if (enemy) ShoveEnemy(*enemy, heading);
    } else
        SlideAlongWall(stick, heading);

    StandOrFall();

    const float* position = Position();
    if (stick) stick->PlaceAt(position[0], position[1], position[2]);
    CGameWorld* world = m_world;
    world->m_cameraTarget[0] = position[0];
    world->m_cameraTarget[1] = position[1];
    world->m_cameraTarget[2] = 1.0f;
    world->m_cameraEye[0] = position[0] - 5.0f;
    world->m_cameraEye[1] = position[1];
    world->m_cameraEye[2] = 5.0f;
}

void CMabu::StandOrFall() {
    if (m_onFloor) {
        m_fallSpeed = START_FALL_SPEED;
        bool onCharacter = m_floorObject != nullptr &&
                           (m_floorObject->m_name.Equals(content::ENEMY) || m_floorObject->m_name.Equals(content::STICK));
        float standZ = m_floorPoint[2] + 0.4f;
        const float* position = Position();
        if (!onCharacter && vec::IsFinite(standZ) && standZ > position[2]) PlaceAt(position[0], position[1], standZ);
        if (!onCharacter) m_safetyNet.Stood(*this);
    } else if (m_isActive) {
        m_fallSpeed = std::min(m_fallSpeed * 2.0f, MAX_FALL_SPEED);
        MoveBy(0.0f, 0.0f, -m_fallSpeed);
        m_safetyNet.Catch(*this, m_world->m_registry, m_goodPosition, m_fallSpeed, START_FALL_SPEED);
    }
    // Without a floor during a swing the player hangs still.
}

void CMabu::ShoveEnemy(CCharacterBase& enemy, const float heading[3]) {
    const float s = m_speed;
    m_move[0] = heading[0] * s / 5.0f;
    m_move[1] = heading[1] * s / 5.0f;
    m_move[2] = 0.0f;
    float player[3] = {m_goodPosition[0] - m_move[0], m_goodPosition[1] - m_move[1], Position()[2]};
    PlaceAt(player[0], player[1], player[2]);

    float toSaved[3] = {m_shovedEnemy[0] - player[0], m_shovedEnemy[1] - player[1], 0.0f};
    float d[3], m[3];
    vec::Normalized(toSaved, d);
    vec::Normalized(m_move, m);
    float k = std::abs(vec::Dot(m, d)) + 1.0f;
    float before[4];
    std::memcpy(before, enemy.Position(), sizeof before);
    enemy.PlaceAt(before[0] - (m[0] - d[0]) * s / k / 5.0f, before[1] - (m[1] - d[1]) * s / k / 5.0f, before[2]);

    m_isActive = 0;  // the enemy's test must not see the player
    m_world->Retest(enemy);
    m_isActive = 1;
    if (enemy.m_onWall || !StepIsFreeBeside(enemy)) {
        enemy.PlaceAt(before);
        PlaceAt(m_goodPosition);
        m_world->Refresh(enemy);
        m_world->Retest(*this);  // the contacts describe G, where it stays
    } else {
        std::memcpy(m_goodPosition, Position(), sizeof m_goodPosition);
        m_shovedEnemy[0] = enemy.Position()[0];
        m_shovedEnemy[1] = enemy.Position()[1];
        if (m_floorObject != nullptr && m_floorObject->m_onFloor) {
            const float* floor = m_floorObject->Position();
            enemy.PlaceAt(floor[0], floor[1], floor[2] - m_floorObject->m_floorDepth + 0.5f);
        }
    }
    m_isActive = 1;
}

bool CMabu::StepIsFreeBeside(CCharacterBase& enemy) {
    if (!m_world->m_testCollision) return true;  // no collision test: nothing to ask
    const uint8_t enemyActive = enemy.m_isActive;
    enemy.m_isActive = 0;
    m_world->Retest(*this);
    enemy.m_isActive = enemyActive;
    if (m_onWall) return false;
    m_world->Retest(*this);  // the contacts of the new place, the enemy included
    return true;
}

void CMabu::SlideAlongWall(CCharacterBase* stick, const float heading[3]) {
    const float s = m_speed;
    float n[3];
    vec::Normalized(m_wallNormal, n);
    if (vec::Dot(n, heading) < 0.0f) {
        float flipped[3] = {-n[0], -n[1], -n[2]};
        vec::Normalized(flipped, n);
    }
    float h[3], bent[3], t[3];
    vec::Normalized(heading, h);
    for (int i = 0; i < 3; ++i) bent[i] = n[i] - h[i];
    // Head-on, N and H coincide up to rounding (sin of 3.14159 is not 0): the
    // slide has no direction then, and the player stays at the wall.
    vec::Normalized(bent, t, SLIDE_EPSILON);
    m_move[0] = t[0] * s;
    m_move[1] = t[1] * s;
    float x = m_goodPosition[0] + m_move[0] + n[0] * 0.001f;
    float y = m_goodPosition[1] + m_move[1] + n[1] * 0.001f;
    float z = Position()[2];
    PlaceAt(x, y, z);
    if (stick) {
        stick->PlaceAt(x, y, z);
        m_world->Refresh(*stick);
    }
    m_world->Retest(*this);
    if (m_onWall) {
        PlaceAt(m_goodPosition);
        if (stick) stick->PlaceAt(m_goodPosition);
        // The contacts must describe where the player stands, not the step
        // that was refused: that step may lie over the bank, beyond the
        // ground's edge, and taking its "no floor" for G made the player fall
        // at G by a doubling drop until one drop carried it under the world.
        m_world->Retest(*this);
    } else {
        std::memcpy(m_goodPosition, Position(), sizeof m_goodPosition);
    }
}
