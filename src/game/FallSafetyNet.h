// The safety net under the world: a character that has fallen well below
// everything the world is made of goes back to the last place where it
// stood (or, if it never stood, to where it started), and falls no more.
//
// Ordinary falls are not touched: the net only acts FALL_LIMIT below the
// lowest point of the scenery's colliders, so a step off a ledge still drops
// 0.1, 0.2, 0.4, … until it lands. Without scenery (no colliders at all)
// there is nothing to fall below, and the net stays out of the way.
//
// Threads: the frame timer's thread, under the view's scene lock.
#pragma once

#include <cstdint>

class CCharacterBase;
class CModelRegistry;

class CFallSafetyNet {
public:
    // How far below the lowest scenery a fall counts as endless.
    static constexpr float FALL_LIMIT = 10.0f;

    // Where the character stands now: remembered as its place to return to.
    void Stood(const CCharacterBase& character);
    // Remembers the character's place as its start place, unless a place is
    // known already.
    void Started(const CCharacterBase& character);

    // If `character` lies FALL_LIMIT below the scenery of `registry`: puts it
    // (every render model) back at the remembered place, writes that place
    // into `goodPosition` (its last good position) and the starting fall
    // speed into `fallSpeed`, and returns true.
    bool Catch(CCharacterBase& character, const CModelRegistry* registry, float goodPosition[4], float& fallSpeed,
               float startFallSpeed) const;

    bool Knows() const { return m_known; }
    const float* Place() const { return m_place; }

private:
    float m_place[4] = {0, 0, 0, 0};
    bool m_known = false;
};
