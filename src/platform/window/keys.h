// Internal to platform::window: the translation between SDL key codes and
// the virtual-key codes that key messages carry (letters and digits as their
// upper-case ASCII codes, the other keys as their usual desktop codes).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::window::detail {

// 0 for keys without a virtual-key code.
std::uint32_t VirtualKeyFromSdl(SDL_Keycode key);
// SDLK_UNKNOWN for codes without an SDL key.
SDL_Keycode SdlKeyFromVirtual(std::uint32_t virtualKey);

}  // namespace platform::window::detail
