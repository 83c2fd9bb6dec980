// Internal to platform::window: game controllers as a second keyboard.
//
// A controller (anything SDL knows as a game controller) is opened when it
// is plugged in, before or during the session, and closed when it goes. Its
// d-pad and left stick hold the arrow keys and its south button (A, cross)
// holds the space bar: each change becomes the KeyDown or KeyUp message a
// keyboard would send, to the window the keyboard would reach, so whatever
// handles the keys handles the pad too and both can be used at once. Like a
// keyboard, the key pressed last repeats while it is held.
//
// The stick has a dead zone with a gap: a direction is held from 40% of the
// stick's travel and let go again only inside the 25% dead zone, so a stick
// resting near one edge does not chatter.
//
// Main thread (the message loop).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace platform::window::detail {

struct CKeyChange {
    std::uint32_t m_key = 0;  // virtual-key code
    bool m_pressed = false;
};

// At most two keys change with one event (a stick swung from left to right).
struct CKeyChanges {
    CKeyChange m_items[2];
    int m_count = 0;
    void Add(std::uint32_t key, bool pressed) { m_items[m_count++] = CKeyChange{key, pressed}; }
};

// The keys one controller holds, from its buttons and its left stick.
class CPadKeys {
public:
    static constexpr std::int32_t STICK_PRESS = 13107;  // 40% of 32767
    static constexpr std::int32_t STICK_DEAD_ZONE = 8192;  // 25%

    CKeyChanges OnButton(SDL_GameControllerButton button, bool pressed);
    CKeyChanges OnAxis(SDL_GameControllerAxis axis, std::int16_t value);
    // Every held key let go (the controller was unplugged). Up to five keys.
    template <class Send> void ReleaseAll(Send send);

private:
    enum Source : std::uint8_t { DPAD = 1, STICK = 2 };
    // A source starts or stops holding one arrow; a change of the key itself
    // only when no other source holds it.
    void SetArrow(int arrow, Source source, bool held, CKeyChanges& changes);
    void SetStickAxis(int negativeArrow, int positiveArrow, std::int32_t value, CKeyChanges& changes);

    std::uint8_t m_arrowSources[4] = {0, 0, 0, 0};  // left, up, right, down
    bool m_south = false;
};

// The SDL events of controllers: opening, closing, buttons and axes.
// False for any other event.
bool HandleGamepadEvent(const SDL_Event& event);
// Milliseconds until a held key is due to repeat; none when nothing repeats.
std::optional<std::uint32_t> GamepadRepeatWait();
// Sends the repeats that are due.
void SendGamepadRepeats();
// Lets go of every key the controllers hold (the window lost the focus).
void ReleaseGamepadKeys();
// Closes every controller (the session ends).
void CloseGamepads();

template <class Send> void CPadKeys::ReleaseAll(Send send) {
    for (int arrow = 0; arrow < 4; ++arrow)
        if (m_arrowSources[arrow]) send(static_cast<std::uint32_t>(0x25 + arrow));
    if (m_south) send(0x20u);
    *this = CPadKeys();
}

}  // namespace platform::window::detail
