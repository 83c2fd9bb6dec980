// CGameSession: the game's wiring (see the header).
#include "app/CGameSession.h"

#include "app/CDispWindow.h"
#include "app/CModelWatcher.h"
#include "audio/CSoundManager.h"
#include "audio/SoundIds.h"
#include "game/CGameWorld.h"
#include "game/GameContent.h"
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

CGameSession::CGameSession() = default;
CGameSession::~CGameSession() = default;

// The game has no use for the end of a pass (the music loops, the effects are
// one-shot), so the manager gets no end-of-sound listener.
void CGameSession::CreateSound() {
    m_sound = std::make_unique<CSoundManager>();
    if (!m_sound->Init()) std::fprintf(stderr, "no sound device: playing silently\n");
    m_sound->Load(content::MUSIC_FILE, SOUND_MUSIC);
    m_sound->Load(content::ATTACK_SOUND_FILE, SOUND_ATTACK);
    m_sound->Load(content::KNOCKDOWN_SOUND_FILE, SOUND_KNOCKDOWN);
    for (std::int32_t id : {SOUND_MUSIC, SOUND_ATTACK, SOUND_KNOCKDOWN}) m_sound->SetVolume(id, 1.0);
}

void CGameSession::StartMusic() {
    if (!m_sound) return;
    m_sound->SetLoop(SOUND_MUSIC, 1);
    m_sound->SetLoop(SOUND_ATTACK, 0);
    m_sound->SetLoop(SOUND_KNOCKDOWN, 0);
    m_sound->Play(SOUND_MUSIC);
}

void CGameSession::StartWatching(CDispWindow& view, platform::window::Handle notify) {
    if (!view.Registry()) return;
    m_watcher = std::make_unique<CModelWatcher>(*view.Registry(), view.SceneLock(), notify);
    m_watcher->Start();
    std::printf("watch: reloading models, clips, colliders and textures under model/ when they change\n");
    std::fflush(stdout);
}

void CGameSession::StopWatching() { m_watcher.reset(); }

void CGameSession::FinishRecording() {
    if (m_recorder && m_world) m_recorder->Finish(m_world->m_logicTicks);
}

void CGameSession::BuildWorld(CDispWindow& view) {
    if (!view.Registry()) return;
    // One seed for the whole run: a replay's, else the command line's (which
    // the entry point sets for --record), else one from the clock.
    m_world = std::make_unique<CGameWorld>(m_replay              ? m_replay->Replay().m_seed
                                           : m_options.m_seed ? *m_options.m_seed
                                                              : CGameWorld::ClockSeed());
    m_world->ConnectTo(*view.Registry());
    m_world->m_sound = m_sound.get();
    BuildScene(*view.Registry(), *m_world);
    ConnectReplayOrRecording(view);

    CBeforeTick beforeTick;
    if (CReplayPlayer* replay = m_replay.get()) {
        CModelRegistry* registry = view.Registry();
        beforeTick = [replay, registry](uint64_t tick) { return PlayReplayTick(*replay, *registry, tick); };
    }
    if (m_options.m_stats) {
        CGameWorld* world = m_world.get();
        view.EnableStats([world] { return world->m_logicTicks; });
    }
    view.SetGameLogic(MakeGameTick(*view.Registry(), *m_world, view.Camera(), std::move(beforeTick)));
}

void CGameSession::ConnectReplayOrRecording(CDispWindow& view) {
    CGameWorld* world = m_world.get();
    if (m_replay) {
        // The keyboard and the pad do not steer a replay.
        view.SetInputFilter([](const platform::window::CMessage& message) {
            return message.m_kind != platform::window::MessageKind::KeyDown &&
                   message.m_kind != platform::window::MessageKind::KeyUp;
        });
    } else if (m_recorder) {
        // A key that arrives between ticks takes effect in the next one: it
        // is stamped with the count of ticks run so far.
        CReplayWriter* recorder = m_recorder.get();
        view.SetInputFilter([recorder, world](const platform::window::CMessage& message) {
            bool down = message.m_kind == platform::window::MessageKind::KeyDown;
            if (down || message.m_kind == platform::window::MessageKind::KeyUp)
                recorder->AddEvent(CReplayEvent{world->m_logicTicks, down, message.m_key});
            return true;
        });
    }
}
