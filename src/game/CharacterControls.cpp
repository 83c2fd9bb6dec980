#include "game/CharacterControls.h"

#include "game/CCharacterBase.h"
#include "game/GameContent.h"

namespace controls {

void StartWalking(CCharacterBase& object, uint8_t& isWalking) {
    if (!isWalking) object.SwitchAnimation(content::CLIP_WALK, 5, 3.0f, 1, 0);
    isWalking = 1;
}

void StartSwing(CCharacterBase& object, uint8_t& isWalking, uint8_t& isAttacking) {
    isWalking = 0;
    object.SwitchAnimation(content::CLIP_ATTACK, 0, 4.0f, 0, 0);
    // The switch keeps the running clock; the swing always starts at its beginning.
    object.RewindAnimation();
    isAttacking = 1;
}

void StopWalking(CCharacterBase& object, uint8_t& isWalking) {
    if (isWalking) {
        object.SwitchAnimation(content::CLIP_STOP, 5, 3.0f, 1, 0);
        isWalking = 0;
    }
    object.m_speed = 0.0f;
}

}  // namespace controls
