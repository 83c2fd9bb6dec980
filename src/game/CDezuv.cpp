/*
 * Runs the enemy's per-tick behaviour after the collision pass. A knocked-down enemy slides back
 * and steps through its down clips; otherwise it falls, turns towards a random heading, steps
 * forward and reacts to wall and floor contacts. Each move writes a position, re-poses the
 * colliders and re-tests collisions with the stick switched off, then reads the fresh contact
 * fields. m_goodPosition holds the last accepted position so that a blocked move can be undone,
 * and m_safetyNet is told when a tick starts, when the enemy falls and when it stands.
 */
#include "game/CDezuv.h"

#include "audio/CSoundManager.h"
#include "audio/SoundIds.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/GameContent.h"
#include "game/ModelLoading.h"
#include "game/VectorMath.h"
#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void CDezuv::PostCollision() {
    m_safetyNet.Started(*this);
    if (m_isDown)
        KnockBack();
    else
        Wander();
}

bool CDezuv::HasWallContactOtherThan(const char16_t* name, const char16_t* other) const {
    if (!m_onWall || m_wallObject == nullptr) return false;
    // Contact with the named object does not count, nor contact with `other` when one is given;
    // any other wall object does.
    if (m_wallObject->m_name.Equals(name)) return false;
    return other == nullptr || !m_wallObject->m_name.Equals(other);
}

void CDezuv::RetestWithoutStick() {
    CCharacterBase* stick = m_world->m_registry ? m_world->m_registry->FindObject(content::STICK) : nullptr;
    // The stick's own flag is saved and put back, so a stick that was already inactive stays
    // inactive.
    const uint8_t stickActive = stick ? stick->m_isActive : 0;
    if (stick) stick->m_isActive = 0;
    m_world->Retest(*this);
    if (stick) stick->m_isActive = stickActive;
}

void CDezuv::StepDownSequence() {
    // The current clip name is the state: DOWN then DOWNDOWN on model 1, then UP and WALK on model
    // 0. Any other name means the hit has just happened.
    if (m_currentAnimation.Equals(content::CLIP_DOWN)) {
        if (IsAnimationFinished(content::CLIP_DOWN)) SwitchAnimation(content::CLIP_DOWNDOWN, 0, 1.0f, 0, 0);
    } else if (m_currentAnimation.Equals(content::CLIP_DOWNDOWN)) {
        if (IsAnimationFinished(content::CLIP_DOWNDOWN)) {
            SelectModel(this, 0);
            SwitchAnimation(content::CLIP_UP, 0, 1.0f, 0, 1);
            if (m_currentRenderModel) m_currentRenderModel->UpdatePose();
        }
    } else if (m_currentAnimation.Equals(content::CLIP_UP)) {
        if (IsAnimationFinished(content::CLIP_UP)) {
            SwitchAnimation(content::CLIP_WALK, 0, 5.0f, 1, 0);
            // Only the end of UP clears m_isDown, which sends the next tick back to Wander.
            m_isDown = 0;
            m_hitSoundOn = 0;
            if (m_world->m_sound) m_world->m_sound->Stop(SOUND_KNOCKDOWN);
        }
    } else {  // the tick after a hit
        SelectModel(this, 1);
        SwitchAnimation(content::CLIP_DOWN, 0, 3.0f, 0, 1);
        if (m_currentRenderModel) m_currentRenderModel->UpdatePose();
    }
}

void CDezuv::KnockBack() {
    // The knock-down sound starts once per hit, because m_hitSoundOn is cleared only when UP ends.
    if (!m_hitSoundOn) {
        m_hitSoundOn = 1;
        if (m_world->m_sound) {
            m_world->m_sound->SetLoop(SOUND_KNOCKDOWN, 0);
            m_world->m_sound->Play(SOUND_KNOCKDOWN);
        }
    }
    StepDownSequence();
    // The speed is divided by 1.2 each tick and drops to 0 below 0.05. From 0.5 it goes 0.4167,
    // 0.3472, … 0.0561 on the twelfth tick, and becomes 0 on the thirteenth.
    m_knockSpeed /= 1.2f;
    if (m_knockSpeed < 0.05f) m_knockSpeed = 0.0f;
    const float* position = Position();
    PlaceAt(position[0] + m_knockSpeed * m_knockDir[0], position[1] + m_knockSpeed * m_knockDir[1], position[2]);
    RetestWithoutStick();
    // A wall other than the stick stops the slide and restores the last good position; otherwise
    // the new position becomes the good one.
    if (HasWallContactOtherThan(content::STICK)) {
        m_knockSpeed = 0.0f;
        PlaceAt(m_goodPosition);
    } else {
        std::memcpy(m_goodPosition, Position(), 3 * sizeof(float));
    }
}

void CDezuv::Wander() {
    if (m_onFloor) {
        m_fallSpeed = START_FALL_SPEED;
    } else {
        // In the air the fall speed doubles each tick up to 1000 (0.05, 0.1, 0.2, 0.4 …); standing
        // resets it.
        m_fallSpeed = std::min(m_fallSpeed * 2.0f, MAX_FALL_SPEED);
        MoveBy(0.0f, 0.0f, -m_fallSpeed);
        m_safetyNet.Catch(*this, m_world->m_registry, m_goodPosition, m_fallSpeed, START_FALL_SPEED);
    }
    if (--m_turnCountdown < 0) {
        // Starting from 10 and decrementing before the test gives a new heading every eleventh
        // tick, drawn as 0..359 degrees.
        m_turnCountdown = 10;
        m_wanderHeading = static_cast<float>(m_world->NextRandom() % 360);
    }
    // The turn is always a full 20 degrees and never less, so the angle swings around the target
    // heading instead of settling on it.
    RotateBy(0.0f, 0.0f, m_wanderHeading > Angles()[2] ? 20.0f : -20.0f);

    float a = controls::Radians(Angles()[2]);
    // The position before this step is saved so that a blocked step can be undone.
    std::memcpy(m_goodPosition, Position(), sizeof m_goodPosition);
    const float* position = Position();
    PlaceAt(position[0] + static_cast<float>(std::cos(double(a))) * m_walkSpeed,
            position[1] + static_cast<float>(std::sin(double(a))) * m_walkSpeed, position[2]);
    RetestWithoutStick();

    if (HasWallContactOtherThan(content::STICK)) {
        float turnZ = Angles()[2];
        // Only the first blocked tick adds 180 degrees; while the contact lasts, m_turnedAround
        // stays set and the enemy is only put back.
        if (!m_turnedAround) {
            m_wanderHeading += 180.0f;
            turnZ += 180.0f;
        }
        m_turnedAround = 1;
        // A single subtraction suffices because each value is at most one 180 step past 360: for
        // example, 300 + 180 = 480 becomes 120.
        if (m_wanderHeading > 360.0f) m_wanderHeading -= 360.0f;
        if (turnZ > 360.0f) turnZ -= 360.0f;
        SetAngles(Angles()[0], Angles()[1], turnZ);
        PlaceAt(m_goodPosition);
    } else {
        m_turnedAround = 0;
    }

    // A wall that is neither the stick nor the player pushes the enemy 0.1 along the normalized
    // wall normal, and that pushed place becomes the good position.
    if (HasWallContactOtherThan(content::STICK, content::PLAYER)) {
        float n[3];
        vec::Normalized(m_wallNormal, n);
        const float* now = Position();
        PlaceAt(now[0] + n[0] * 0.1f, now[1] + n[1] * 0.1f, now[2]);
        std::memcpy(m_goodPosition, Position(), sizeof m_goodPosition);
    } else {
        m_turnedAround = 0;
    }

    // The enemy is lifted to 0.6 below its floor contact point when it is lower than that; the
    // isfinite check skips a NaN or infinite point.
    double floorZ = double(m_floorPoint[2]) - 0.6;
    const float* now = Position();
    if (std::isfinite(floorZ) && floorZ > now[2]) PlaceAt(now[0], now[1], static_cast<float>(floorZ));
    // m_onFloor here is whatever the last re-test left, not the value read at the start of the
    // tick.
    if (m_onFloor) m_safetyNet.Stood(*this);
}
