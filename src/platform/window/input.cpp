/*
 * Builds SDL events that imitate real mouse, key, window and quit input and pushes them onto SDL's
 * event queue, where the message loop handles them as it handles real ones. Each window-bound push
 * first turns the top-level handle into its SDL window id and fails, without queuing anything,
 * when there is none. Mouse events carry INJECTED_MOUSE_ID so the loop takes their points as
 * given. The virtual pad calls attach an SDL virtual joystick, keep it open so its buttons and
 * axes can be set, and later close and detach it by its device index.
 */
#include "platform/window/input.h"

#include "platform/window/keys.h"
#include "platform/window/window_state.h"

namespace platform::window::input {

namespace {

// 0 stands for "no such top-level window": no record, or a record without top-level state (a child
// window).
std::uint32_t SdlWindowId(Handle topLevel) {
    detail::CWindowRecord* record = detail::Find(topLevel);
    return record && record->m_top ? SDL_GetWindowID(record->m_top->m_sdlWindow.get()) : 0;
}

// SDL_PushEvent returns 1 when queued, 0 when an event filter drops it and a negative value on
// error; only 1 counts.
bool Push(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

}  // namespace

bool PushMouseButton(Handle topLevel, CPoint point, MouseButton button, bool pressed) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = id;
    // The loop's ScreenPointOf skips the global pointer position for this id and converts the
    // point from client coordinates.
    event.button.which = detail::INJECTED_MOUSE_ID;
    // Middle is recorded in the loop's button flags, but no message is sent for it.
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
    // The loop scales this by 120 and drops 0, so 2 notches arrive as a wheel delta of 240 at the
    // focused window.
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

// A virtual key without an SDL key fails: 0x25 gives SDLK_LEFT, while an unmapped code gives
// SDLK_UNKNOWN and false. With alt, F4 (0x73) pressed makes the loop send Close instead of
// KeyDown.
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

// The audio-play key has no virtual code, so the loop drops its press and sends its release as
// KEY_OTHER.
bool PushUncodedKey(Handle topLevel, bool pressed) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = id;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLK_AUDIOPLAY;
    event.key.keysym.scancode = SDL_SCANCODE_AUDIOPLAY;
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

// Gaining sets the loop's system focus for pad keys; losing it lets go of every held pad key.
bool PushFocusChange(Handle topLevel, bool gained) {
    std::uint32_t id = SdlWindowId(topLevel);
    if (id == 0) return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = id;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return Push(event);
}

// Carries no window: the loop asks each top-level window to close, or posts quit when there are
// none.
bool PushQuitRequest() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return Push(event);
}

namespace {

// The joystick behind a virtual pad, found by its instance id.
SDL_Joystick* PadJoystick(PadId pad) { return pad == NO_PAD ? nullptr : SDL_JoystickFromInstanceID(pad); }

// Opens the device for the setters (which need it open) and keeps it open
// until detached; the message loop opens it again as a controller.
PadId OpenVirtualPad(int deviceIndex) {
    // SDL_JoystickAttachVirtual returns -1 when it fails, which is caught here.
    SDL_Joystick* joystick = deviceIndex < 0 ? nullptr : SDL_JoystickOpen(deviceIndex);
    // The instance id, not the device index, is the PadId; it stays valid while device indices
    // shift.
    return joystick ? SDL_JoystickInstanceID(joystick) : NO_PAD;
}

}  // namespace

// No hats: the d-pad reaches SDL as four buttons.
PadId AttachVirtualPad() {
    // A standard controller layout: buttons and axes in SDL's controller order.
    return OpenVirtualPad(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0));
}

bool SetPadButton(PadId pad, PadButton button, bool pressed) {
    SDL_GameControllerButton sdlButton = button == PadButton::South      ? SDL_CONTROLLER_BUTTON_A
                                         : button == PadButton::East     ? SDL_CONTROLLER_BUTTON_B
                                         : button == PadButton::DpadUp   ? SDL_CONTROLLER_BUTTON_DPAD_UP
                                         : button == PadButton::DpadDown ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                                         : button == PadButton::DpadLeft ? SDL_CONTROLLER_BUTTON_DPAD_LEFT
                                                                         : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    SDL_Joystick* joystick = PadJoystick(pad);
    if (!joystick || SDL_JoystickSetVirtualButton(joystick, sdlButton, pressed ? 1 : 0) != 0) return false;
    // Applies the value at once, so the controller events are queued before the message loop next
    // runs.
    SDL_JoystickUpdate();
    return true;
}

bool SetPadAxis(PadId pad, PadAxis axis, std::int16_t value) {
    SDL_Joystick* joystick = PadJoystick(pad);
    // Any axis other than LeftX is taken as LeftY.
    int sdlAxis = axis == PadAxis::LeftX ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY;
    if (!joystick || SDL_JoystickSetVirtualAxis(joystick, sdlAxis, value) != 0) return false;
    SDL_JoystickUpdate();
    return true;
}

// Fails when the pad is not open here or has no device index; the loop's own controller is closed
// when the removal event comes.
bool DetachVirtualPad(PadId pad) {
    SDL_Joystick* joystick = PadJoystick(pad);
    if (!joystick) return false;
    int deviceIndex = -1;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad) deviceIndex = i;
    // Releases the handle OpenVirtualPad kept; detaching then needs the index found above.
    SDL_JoystickClose(joystick);
    return deviceIndex >= 0 && SDL_JoystickDetachVirtual(deviceIndex) == 0;
}

}  // namespace platform::window::input
