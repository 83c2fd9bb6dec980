/*
 * Runs the fixed-step game logic and paces it against the steady clock. The closure that
 * MakeGameTick returns asks CTickPacer how many ticks are due, then runs RunLogicTick that many
 * times and counts them in the world. It then copies the world's camera eye and target into the
 * view's camera.
 */
#include "game/FrameTick.h"

#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/CollisionPass.h"
#include "render/CCamera.h"
#include "render/CRenderModel.h"

#include <algorithm>
#include <optional>

void RunLogicTick(CModelRegistry& registry) {
    registry.ForEachObject([](CCharacterBase* object) { object->Update(); });
    registry.ForEachObject([](CCharacterBase* object) {
        if (object->m_currentRenderModel != nullptr) object->m_currentRenderModel->m_frameCounter += FRAME_STEP;
    });
    PoseAndMoveColliders(registry);
    RunCollisionPass(registry);
    registry.ForEachObject([](CCharacterBase* object) { object->PostCollision(); });
}

int CTickPacer::TicksDue(Clock::time_point now) {
    int due = 0;
    // Example: the next tick is due at 30 ms and the call comes at 95 ms. The ticks at 30, 60 and
    // 90 are due, so 3 is returned and the next tick is due at 120 ms.
    while (now >= m_next && due < MAX_CATCH_UP) {
        ++due;
        m_next += PERIOD;
    }
    if (due == 0) {  // called a little early: still one tick, and the schedule moves on
        due = 1;
        m_next += PERIOD;
    }
    // Whatever lies beyond the catch-up limit is dropped, not owed.
    if (now >= m_next) m_next = now + PERIOD;
    return due;
}

std::function<void()> MakeGameTick(CModelRegistry& registry, CGameWorld& world, CCamera* camera,
                                   CBeforeTick beforeTick) {
    return [&registry, &world, camera, beforeTick = std::move(beforeTick), pacer = std::optional<CTickPacer>()]() mutable {
        CTickPacer::Clock::time_point now = CTickPacer::Clock::now();
        // Starting one period back makes the first tick due at once, so the first call runs
        // exactly one tick.
        if (!pacer) pacer.emplace(now - CTickPacer::PERIOD);
        for (int due = pacer->TicksDue(now); due > 0; --due) {
            // A false answer ends this call's ticks. The pacer has already counted them as run, so
            // they are not made up later, and the camera is still copied.
            if (beforeTick && !beforeTick(world.m_logicTicks)) break;
            RunLogicTick(registry);
            ++world.m_logicTicks;
        }
        if (camera) {
            std::copy(world.m_cameraEye, world.m_cameraEye + 3, camera->m_eye);
            std::copy(world.m_cameraTarget, world.m_cameraTarget + 3, camera->m_target);
        }
    };
}
