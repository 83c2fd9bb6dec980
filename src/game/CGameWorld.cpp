/*
 * Supplies the world's default clock seed and binds its two collision hooks to the game's
 * collision code.
 */
#include "game/CGameWorld.h"

#include "game/CollisionPass.h"

#include <chrono>

uint32_t CGameWorld::ClockSeed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    // Folding the high half into the low half lets both the coarse and the fine clock bits shape
    // the 32-bit seed.
    return static_cast<uint32_t>(ticks ^ (ticks >> 32));
}

void CGameWorld::ConnectTo(CModelRegistry& registry) {
    m_registry = &registry;
    m_refreshColliders = [](CCharacterBase& object) { PoseAndMoveObject(&object); };
    // The lambda keeps a reference to the registry, so the registry must outlive any call to
    // m_testCollision.
    m_testCollision = [&registry](CCharacterBase& object) { RunCollisionTest(&object, registry); };
}
