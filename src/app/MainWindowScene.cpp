// The game world inside the application: the scene script fills the view's
// registry, and the view's frame tick runs the game's half of each tick
// (game/FrameTick.h) before it renders.
#include "app/CDispWindow.h"
#include "app/CMainWindow.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include <cstdio>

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
    if (!m_view || !m_view->Registry()) return;
    // One seed for the whole run: a replay's, else the command line's (which
    // the entry point sets for --record), else one from the clock.
    m_world = std::make_unique<CGameWorld>(m_replay                   ? m_replay->Replay().m_seed
                                           : m_commandLine.m_seed ? *m_commandLine.m_seed
                                                                  : CGameWorld::ClockSeed());
    m_world->ConnectTo(*m_view->Registry());
    m_world->m_sound = m_sound.get();
    BuildScene(*m_view->Registry(), *m_world);
    ConnectReplayOrRecording();

    CBeforeTick beforeTick;
    if (CReplayPlayer* replay = m_replay.get()) {
        CModelRegistry* registry = m_view->Registry();
        beforeTick = [replay, registry](uint64_t tick) { return PlayReplayTick(*replay, *registry, tick); };
    }
    if (m_commandLine.m_stats) {
        CGameWorld* world = m_world.get();
        m_view->EnableStats([world] { return world->m_logicTicks; });
    }
    m_view->SetGameLogic(MakeGameTick(*m_view->Registry(), *m_world, m_view->Camera(), std::move(beforeTick)));
}

void CMainWindow::ConnectReplayOrRecording() {
    CGameWorld* world = m_world.get();
    if (m_replay) {
        // The keyboard and the pad do not steer a replay.
        m_view->SetInputFilter([](const platform::window::CMessage& message) {
            return message.m_kind != platform::window::MessageKind::KeyDown &&
                   message.m_kind != platform::window::MessageKind::KeyUp;
        });
    } else if (m_recorder) {
        // A key that arrives between ticks takes effect in the next one: it
        // is stamped with the count of ticks run so far.
        CReplayWriter* recorder = m_recorder.get();
        m_view->SetInputFilter([recorder, world](const platform::window::CMessage& message) {
            bool down = message.m_kind == platform::window::MessageKind::KeyDown;
            if (down || message.m_kind == platform::window::MessageKind::KeyUp)
                recorder->AddEvent(CReplayEvent{world->m_logicTicks, down, message.m_key});
            return true;
        });
    }
}
