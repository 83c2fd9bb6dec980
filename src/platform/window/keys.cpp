/*
 * Translates between SDL key codes and virtual-key codes in both directions. Letters and digits go
 * by offset from 'A' and '0', keypad 1 to 9 and F1 to F12 by position in their arrays, and every
 * other key through a table. Several SDL keys share one code (left and right modifiers, both Enter
 * keys), so going from code to SDL key gives one of them only.
 */
#include "platform/window/keys.h"

#include <array>
#include <utility>

namespace platform::window::detail {

namespace {

// Keys whose codes do not follow from a range below.
constexpr std::pair<SDL_Keycode, std::uint32_t> KEY_TABLE[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},       {SDLK_RETURN, 0x0D},    {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},    {SDLK_LCTRL, 0x11},     {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},      {SDLK_RALT, 0x12},      {SDLK_PAUSE, 0x13},     {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},     {SDLK_PAGEUP, 0x21},    {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},       {SDLK_HOME, 0x24},      {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},      {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},    {SDLK_LGUI, 0x5B},      {SDLK_RGUI, 0x5C},      {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D},  {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91}, {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},    {SDLK_COMMA, 0xBC},     {SDLK_MINUS, 0xBD},     {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},     {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},  {SDLK_KP_0, 0x60},
};

// Index i is keypad digit i + 1, code 0x61 + i: SDLK_KP_5 at index 4 gives 0x65. Keypad 0 (0x60)
// lies in the table instead.
constexpr std::array<SDL_Keycode, 9> KEYPAD_DIGITS{SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4, SDLK_KP_5,
                                                   SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
// F1 at index 0 gives 0x70, F12 at index 11 gives 0x7B.
constexpr std::array<SDL_Keycode, 12> FUNCTION_KEYS{SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                                    SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};

}  // namespace

// The ranges are tried before the table; a key found nowhere gives 0, whose presses the loop drops
// and whose releases it sends as KEY_OTHER.
std::uint32_t VirtualKeyFromSdl(SDL_Keycode key) {
    // SDL letter codes are lower-case ASCII, so SDLK_q becomes 'Q', 0x51.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint32_t>('0' + (key - SDLK_0));
    for (std::size_t i = 0; i < KEYPAD_DIGITS.size(); ++i)
        if (key == KEYPAD_DIGITS[i]) return 0x61 + static_cast<std::uint32_t>(i);
    for (std::size_t i = 0; i < FUNCTION_KEYS.size(); ++i)
        if (key == FUNCTION_KEYS[i]) return 0x70 + static_cast<std::uint32_t>(i);
    for (const auto& [sdlKey, virtualKey] : KEY_TABLE)
        if (key == sdlKey) return virtualKey;
    return 0;
}

SDL_Keycode SdlKeyFromVirtual(std::uint32_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDLK_a + static_cast<SDL_Keycode>(virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return SDLK_0 + static_cast<SDL_Keycode>(virtualKey - '0');
    // 0x60 misses this range and finds SDLK_KP_0 in the table; 0x0D likewise gives SDLK_RETURN,
    // never SDLK_KP_ENTER.
    if (virtualKey >= 0x61 && virtualKey <= 0x69) return KEYPAD_DIGITS[virtualKey - 0x61];
    if (virtualKey >= 0x70 && virtualKey <= 0x7B) return FUNCTION_KEYS[virtualKey - 0x70];
    // The first entry wins, so the left-hand modifier keys stand for both.
    for (const auto& [sdlKey, code] : KEY_TABLE)
        if (code == virtualKey) return sdlKey;
    // PushKey refuses a key that ends here.
    return SDLK_UNKNOWN;
}

}  // namespace platform::window::detail
