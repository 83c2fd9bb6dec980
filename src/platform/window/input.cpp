#include "platform/window/input.h"

#include "platform/window/keys.h"
#include "platform/window/window_state.h"

namespace platform::window::input {

namespace {

std::uint32_t SdlWindowId(Handle topLevel) {
    detail::CWindowRecord* record = detail::Find(topLevel);
    return record && record->m_top ? SDL_GetWindowID(record->m_top->m_sdlWindow.get()) : 0;
}

bool Push(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

}  // namespace

bool PushMouseButton(Handle topLevel, CPoint point, MouseButton button, bool pressed) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = id;
    event.button.which = detail::INJECTED_MOUSE_ID;
    event.button.button = button == MouseButton::Left    ? SDL_BUTTON_LEFT
                          : button == MouseButton::Right ? SDL_BUTTON_RIGHT
                                                         : SDL_BUTTON_MIDDLE;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = point.m_x;
    event.button.y = point.m_y;
    return Push(event);
}

bool PushMouseMove(Handle topLevel, CPoint point) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.which = detail::INJECTED_MOUSE_ID;
    event.motion.x = point.m_x;
    event.motion.y = point.m_y;
    return Push(event);
}

bool PushMouseWheel(Handle topLevel, std::int32_t notches) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = id;
    event.wheel.which = detail::INJECTED_MOUSE_ID;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

bool PushKey(Handle topLevel, std::uint32_t virtualKey, bool pressed, bool repeat, bool alt) {
    std::uint32_t id = SdlWindowId(topLevel);
    SDL_Keycode key = detail::SdlKeyFromVirtual(virtualKey);
    if (id == 0 || key == SDLK_UNKNOWN) return false;
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = id;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    return Push(event);
}

bool PushCloseRequest(Handle topLevel) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return Push(event);
}

bool PushQuitRequest() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return Push(event);
}

}  // namespace platform::window::input
