#include "game/FrameTick.h"

#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/CollisionPass.h"
#include "render/CRenderModel.h"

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
