/*
 * Plays recorded keys into a scene, fingerprints the state the scene ends in, and runs a whole
 * replay without a window. CReplayPlayer keeps a cursor into the events and, through DispatchKey,
 * feeds the objects every event that is due by a tick. StateDigest turns the characters into text
 * plus a hash. RunHeadlessReplay builds the scene, then alternates ApplyEvents and RunLogicTick on
 * one counter until the replay is over.
 */
#include "app/ReplayRun.h"

#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "platform/base/encoding.h"
#include "render/CRenderModel.h"

#include <cstdio>

void DispatchKey(CModelRegistry& registry, std::uint32_t key, bool pressed) {
    registry.ForEachObject([&](CCharacterBase* object) {
        if (!object) return;
        if (pressed) object->OnKeyDown(key);
        else object->OnKeyUp(key);
    });
}

void CReplayPlayer::ApplyEvents(CModelRegistry& registry, std::uint64_t tick) {
    const std::vector<CReplayEvent>& events = m_replay.m_events;
    // m_next only moves forward, so each event is handed on once, and all events due at or before
    // `tick` go. With events at 12, 12 and 57, the call for tick 12 hands on the first two, and
    // the calls for 13 to 56 hand on none.
    for (; m_next < events.size() && events[m_next].m_tick <= tick; ++m_next)
        DispatchKey(registry, events[m_next].m_key, events[m_next].m_pressed);
}

namespace {

// FNV-1a over the digest's text.
std::uint64_t Hash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

void AppendLine(std::string& digest, const CCharacterBase& object) {
    char line[512];
    const float* p = object.Position();
    const float* a = object.Angles();
    const CRenderModel* model = object.m_currentRenderModel;
    // %.9g prints enough digits to tell any float from any other float; an object without a render
    // model prints -1 for both the index and the clock.
    std::snprintf(line, sizeof line, "%s position %.9g %.9g %.9g angles %.9g %.9g %.9g clip %s (%d) clock %lld\n",
                  platform::encoding::Utf16ToUtf8(object.m_name.View()).c_str(), p[0], p[1], p[2], a[0], a[1], a[2],
                  platform::encoding::Utf16ToUtf8(object.m_currentAnimation.View()).c_str(),
                  model ? model->m_animationIndex : -1, model ? static_cast<long long>(model->m_frameCounter) : -1LL);
    digest += line;
}

}  // namespace

std::string StateDigest(const CModelRegistry& registry, std::uint64_t ticksRun) {
    std::string digest = "tick " + std::to_string(ticksRun) + "\n";
    // Character slots run from 1 to m_count inclusive; empty slots add no line.
    for (int32_t p = 1; p <= registry.m_characters->m_count; ++p)
        if (const CCharacterBase* object = registry.m_characters->ItemAt<CCharacterBase>(p)) AppendLine(digest, *object);
    char hash[64];
    // The hash covers the whole text, the tick line included, so runs that stop at different ticks
    // differ in their last line.
    std::snprintf(hash, sizeof hash, "digest %016llx\n", static_cast<unsigned long long>(Hash(digest)));
    return digest + hash;
}

bool RunHeadlessReplay(const CReplay& replay, std::string* digest, std::string* problem, const ReplayProgress& progress) {
    CModelRegistry registry(nullptr);
    CGameWorld world(replay.m_seed);
    world.ConnectTo(registry);
    BuildScene(registry, world);
    if (!registry.FindObject(u"MABU1")) {
        *problem = "the player's model ./model/mabu.mdl cannot be loaded: run in the game's directory (build/run/)";
        return false;
    }
    CReplayPlayer player(replay);
    // A tick takes microseconds: asking every 256 ticks costs nothing and
    // still answers a stop at once.
    constexpr std::uint64_t PROGRESS_EVERY = 256;
    // world.m_logicTicks is the count the recorder stamps keys with, and events go in before each
    // tick runs, the same order as in the window.
    for (; !player.IsOver(world.m_logicTicks); ++world.m_logicTicks) {
        // Progress is asked at ticks 0, 256, 512 and so on; a false answer stops the run before
        // that tick runs.
        if (progress && world.m_logicTicks % PROGRESS_EVERY == 0 && !progress(world.m_logicTicks, replay.m_endTick)) break;
        player.ApplyEvents(registry, world.m_logicTicks);
        RunLogicTick(registry);
    }
    *digest = StateDigest(registry, world.m_logicTicks);
    return true;
}
