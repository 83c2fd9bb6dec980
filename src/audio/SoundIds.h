// The ids under which the application loads the game's three sounds: the
// background music and the two effects that the characters play (the
// player's attack, the enemy being knocked down). Which file each id plays is
// the content manifest's (game/GameContent.h: MUSIC_FILE, ATTACK_SOUND_FILE,
// KNOCKDOWN_SOUND_FILE).
#pragma once

#include <cstdint>

constexpr std::int32_t SOUND_MUSIC = 1;      // loops for the whole run
constexpr std::int32_t SOUND_ATTACK = 2;     // once per attack
constexpr std::int32_t SOUND_KNOCKDOWN = 3;  // once per knock-down
