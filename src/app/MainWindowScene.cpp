// The game world inside the application: the scene script fills the view's
// registry, and the view's frame tick runs the game's half of each tick
// (game/FrameTick.h) before it renders.
#include "app/CDispWindow.h"
#include "app/CMainWindow.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"

void CMainWindow::BuildWorld() {
    if (!m_view || !m_view->m_registry) return;
    // One seed for the whole run: the command line's, else one from the clock.
    m_world = std::make_unique<CGameWorld>(m_commandLine.m_seed.value_or(CGameWorld::ClockSeed()));
    m_world->ConnectTo(*m_view->m_registry);
    m_world->m_sound = m_sound.get();
    BuildScene(*m_view->m_registry, *m_world);
    m_view->m_gameLogic = MakeGameTick(*m_view->m_registry, *m_world, m_view->m_camera.get());
}
