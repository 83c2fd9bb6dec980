// CGameWorld: what a character reaches beyond itself during a tick — the
// registry (to find the others by name), the sound manager, the camera's eye
// and target that the player moves, and the collision re-test that the shove,
// the slide and the enemy's moves run in the middle of a tick.
//
// The application owns one, fills it before the scene script runs, and the
// script hands it to every character it creates; the characters never reach
// the view or the application object. m_refreshColliders re-poses one object
// and moves its collider shapes; m_testCollision runs its collision test
// against the registry; ConnectTo binds both to the collision code. Without
// them (tests of the pure movement rules) the contact fields stay as they are.
//
// Chance: the world owns the random generator of its game (the enemy's
// starting heading and its wandering draw from it). It is seeded once, when
// the world is made: with a given seed the same input replays the same run;
// by default the seed comes from the clock. Worlds do not share it, so two
// of them can run side by side.
//
// Threads: used under the view's scene lock only.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

class CCharacterBase;
class CModelRegistry;
class CSoundManager;

struct CGameWorld {
    // A seed from the clock, for a world whose runs need not repeat.
    static uint64_t ClockSeed();

    CGameWorld() : CGameWorld(ClockSeed()) {}
    explicit CGameWorld(uint64_t seed) : m_seed(seed), m_random(seed) {}

    // The next number of the world's generator, 0 .. 2^64 − 1.
    uint64_t NextRandom() { return m_random(); }

    uint64_t m_seed;              // what the generator was seeded with
    std::mt19937_64 m_random;
    CModelRegistry* m_registry = nullptr;
    CSoundManager* m_sound = nullptr;  // none: the game is silent
    float m_cameraEye[3] = {0, 0, 0};
    float m_cameraTarget[3] = {0, 0, 0};
    uint64_t m_logicTicks = 0;  // logic ticks run so far (the frame rate may be lower)
    std::function<void(CCharacterBase&)> m_refreshColliders;
    std::function<void(CCharacterBase&)> m_testCollision;

    // Registry and both collision hooks bound to the game's collision code.
    void ConnectTo(CModelRegistry& registry);

    void Refresh(CCharacterBase& object) const {
        if (m_refreshColliders) m_refreshColliders(object);
    }
    // Pose, collider shapes, then the collision test.
    void Retest(CCharacterBase& object) const {
        Refresh(object);
        if (m_testCollision) m_testCollision(object);
    }
};
