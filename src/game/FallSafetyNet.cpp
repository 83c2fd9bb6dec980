/*
 * Remembers a character's last standing place and returns the character there once it has dropped
 * FALL_LIMIT below the lowest scenery collider bound. Stood overwrites the place on every call,
 * while Started fills it only when none is known yet. Catch can act only after one of the two has
 * run.
 */
#include "game/FallSafetyNet.h"

#include "assets/CColliderSet.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

// The lowest point of the scenery's collider bounds; false when no scenery
// object has colliders with bounds yet.
bool LowestScenery(const CModelRegistry& registry, float* lowest) {
    bool found = false;
    // Scenery items are counted from 1, so the loop runs from 1 to m_count inclusive.
    for (int32_t p = 1; p <= registry.m_scenery->m_count; ++p) {
        const CCharacterBase* object = registry.m_scenery->ItemAt<CCharacterBase>(p);
        const CColliderSet* set = object ? object->m_currentColliders : nullptr;
        if (set == nullptr || set->m_colliders == nullptr || set->m_colliders->m_count == 0) continue;
        // Written as a negated <= so that a set whose bounds are still inverted, or NaN, is
        // skipped as well.
        if (!(set->m_boundsMin[2] <= set->m_boundsMax[2])) continue;  // not moved into place yet
        *lowest = found ? std::min(*lowest, set->m_boundsMin[2]) : set->m_boundsMin[2];
        found = true;
    }
    return found;
}

}  // namespace

void CFallSafetyNet::Stood(const CCharacterBase& character) {
    std::memcpy(m_place, character.Position(), sizeof m_place);
    m_known = true;
}

void CFallSafetyNet::Started(const CCharacterBase& character) {
    if (!m_known) Stood(character);
}

bool CFallSafetyNet::Catch(CCharacterBase& character, const CModelRegistry* registry, float goodPosition[4],
                           float& fallSpeed, float startFallSpeed) const {
    float lowest = 0.0f;
    if (!m_known || registry == nullptr || !LowestScenery(*registry, &lowest)) return false;
    // Negated so that a NaN height never moves the character. With the lowest bound at -2, the net
    // acts only once the height is below -12.
    if (!(character.Position()[2] < lowest - FALL_LIMIT)) return false;
    character.PlaceAt(m_place);
    std::memcpy(goodPosition, m_place, sizeof m_place);
    fallSpeed = startFallSpeed;
    return true;
}
