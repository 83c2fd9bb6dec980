#include "game/CGameWorld.h"

#include "game/CollisionPass.h"

void CGameWorld::ConnectTo(CModelRegistry& registry) {
    m_registry = &registry;
    m_refreshColliders = [](CCharacterBase& object) { PoseAndMoveObject(&object); };
    m_testCollision = [&registry](CCharacterBase& object) { RunCollisionTest(&object, registry); };
}
