// The ids under which the application loads the game's three sounds: the
// background music and the two effects that the characters play (the
// player's attack, the enemy being knocked down).
#pragma once

#include <cstdint>

constexpr std::int32_t SOUND_MUSIC = 1;      // "sound/ukiukilalala.mp3", loops
constexpr std::int32_t SOUND_ATTACK = 2;     // "sound/SE1.mp3", once per attack
constexpr std::int32_t SOUND_KNOCKDOWN = 3;  // "sound/SE2.mp3", once per knock-down
