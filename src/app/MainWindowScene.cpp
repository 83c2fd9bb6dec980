// The game world inside the application: the scene script fills the view's
// registry, and the view's frame tick runs the game's logic at its designed
// pace before it renders.
#include "app/CDispWindow.h"
#include "app/CMainWindow.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "render/CCamera.h"

#include <algorithm>
#include <optional>

void CMainWindow::BuildWorld() {
    if (!m_view || !m_view->m_registry) return;
    m_world = std::make_unique<CGameWorld>();
    m_world->ConnectTo(*m_view->m_registry);
    m_world->m_sound = m_sound.get();
    BuildScene(*m_view->m_registry, *m_world, m_view.get());

    // Runs on the timer's thread under the scene lock. The pacer starts with
    // the first tick, so a long start-up is not caught up afterwards.
    CModelRegistry* registry = m_view->m_registry.get();
    CGameWorld* world = m_world.get();
    if (m_commandLine.m_stats) m_view->EnableStats([world] { return world->m_logicTicks; });
    CCamera* camera = m_view->m_camera.get();
    m_view->m_gameLogic = [registry, world, camera, pacer = std::optional<CTickPacer>()]() mutable {
        CTickPacer::Clock::time_point now = CTickPacer::Clock::now();
        if (!pacer) pacer.emplace(now - CTickPacer::PERIOD);
        for (int due = pacer->TicksDue(now); due > 0; --due) {
            RunLogicTick(*registry);
            ++world->m_logicTicks;
        }
        if (camera) {
            std::copy(world->m_cameraEye, world->m_cameraEye + 3, camera->m_eye);
            std::copy(world->m_cameraTarget, world->m_cameraTarget + 3, camera->m_target);
        }
    };
}
