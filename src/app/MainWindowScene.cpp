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
#include <cstdio>
#include <optional>

namespace {

// Before logic tick `tick`: the replay's keys of that tick. At its end the
// digest is printed once and the world stands still; false from then on.
bool PlayReplayTick(CReplayPlayer& replay, CModelRegistry& registry, uint64_t tick) {
    if (!replay.IsOver(tick)) {
        replay.ApplyEvents(registry, tick);
        return true;
    }
    if (replay.FinalDigest().empty()) {
        replay.SetFinalDigest(StateDigest(registry, tick));
        std::printf("replay: finished at tick %llu\n%s", static_cast<unsigned long long>(tick), replay.FinalDigest().c_str());
        std::fflush(stdout);
    }
    return false;
}

}  // namespace

void CMainWindow::BuildWorld() {
    if (!m_view || !m_view->m_registry) return;
    // A replay brings its seed; --record and --seed have it set by the entry point.
    m_world = std::make_unique<CGameWorld>(m_replay                   ? m_replay->Replay().m_seed
                                           : m_commandLine.m_seed ? *m_commandLine.m_seed
                                                                  : CGameWorld::ClockSeed());
    m_world->ConnectTo(*m_view->m_registry);
    m_world->m_sound = m_sound.get();
    BuildScene(*m_view->m_registry, *m_world, m_view.get());
    ConnectReplayOrRecording();

    // Runs on the timer's thread under the scene lock. The pacer starts with
    // the first tick, so a long start-up is not caught up afterwards.
    CModelRegistry* registry = m_view->m_registry.get();
    CGameWorld* world = m_world.get();
    CCamera* camera = m_view->m_camera.get();
    CReplayPlayer* replay = m_replay.get();
    m_view->m_gameLogic = [registry, world, camera, replay, pacer = std::optional<CTickPacer>()]() mutable {
        CTickPacer::Clock::time_point now = CTickPacer::Clock::now();
        if (!pacer) pacer.emplace(now - CTickPacer::PERIOD);
        for (int due = pacer->TicksDue(now); due > 0; --due) {
            if (replay && !PlayReplayTick(*replay, *registry, world->m_logicTicks)) break;
            RunLogicTick(*registry);
            ++world->m_logicTicks;
        }
        if (camera) {
            std::copy(world->m_cameraEye, world->m_cameraEye + 3, camera->m_eye);
            std::copy(world->m_cameraTarget, world->m_cameraTarget + 3, camera->m_target);
        }
    };
}

void CMainWindow::ConnectReplayOrRecording() {
    CGameWorld* world = m_world.get();
    if (m_replay) {
        // The keyboard and the pad do not steer a replay.
        m_view->m_inputFilter = [](const platform::window::CMessage& message) {
            return message.m_kind != platform::window::MessageKind::KeyDown &&
                   message.m_kind != platform::window::MessageKind::KeyUp;
        };
    } else if (m_recorder) {
        // A key that arrives between ticks takes effect in the next one: it
        // is stamped with the count of ticks run so far.
        CReplayWriter* recorder = m_recorder.get();
        m_view->m_inputFilter = [recorder, world](const platform::window::CMessage& message) {
            bool down = message.m_kind == platform::window::MessageKind::KeyDown;
            if (down || message.m_kind == platform::window::MessageKind::KeyUp)
                recorder->AddEvent(CReplayEvent{world->m_logicTicks, down, message.m_key});
            return true;
        };
    }
}
