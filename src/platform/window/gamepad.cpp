/*
 * Turns game controller events into arrow and space key presses with a keyboard-style repeat. Each
 * open controller has a CPad keyed by its joystick instance id. HandleGamepadEvent opens or closes
 * pads, or asks CPadKeys for the key changes a button or stick move causes and passes them to
 * Send. The message loop bounds its sleep with GamepadRepeatWait and sends due repeats with
 * SendGamepadRepeats.
 */
#include "platform/window/gamepad.h"

#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <map>
#include <memory>

namespace platform::window::detail {

namespace {

constexpr int ARROW_LEFT = 0, ARROW_UP = 1, ARROW_RIGHT = 2, ARROW_DOWN = 3;

// Relies on the key codes after KEY_LEFT running left, up, right, down, matching the ARROW_
// values.
std::uint32_t ArrowKey(int arrow) { return KEY_LEFT + static_cast<std::uint32_t>(arrow); }

// A keyboard's repeat: the first after half a second, then 30 a second.
constexpr std::uint64_t REPEAT_DELAY_MS = 500, REPEAT_INTERVAL_MS = 33;

struct CGameControllerClose {
    // Lets unique_ptr close the controller when its CPad is replaced or erased.
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};

struct CPad {
    std::unique_ptr<SDL_GameController, CGameControllerClose> m_controller;
    CPadKeys m_keys;
    std::uint32_t m_repeatKey = 0;  // the key pressed last, while held; 0: none
    std::uint64_t m_nextRepeat = 0;  // SDL ticks
};

std::map<SDL_JoystickID, CPad>& Pads() {
    static std::map<SDL_JoystickID, CPad> pads;
    return pads;
}

void Send(CPad& pad, const CKeyChanges& changes) {
    for (int i = 0; i < changes.m_count; ++i) {
        const CKeyChange& change = changes.m_items[i];
        if (change.m_pressed) {
            // Each press takes over the repeat from whichever key was repeating before.
            pad.m_repeatKey = change.m_key;
            pad.m_nextRepeat = SDL_GetTicks64() + REPEAT_DELAY_MS;
        } else if (change.m_key == pad.m_repeatKey) {
            pad.m_repeatKey = 0;  // as on a keyboard, the others held do not take over
        }
        SendDeviceKey(change.m_key, change.m_pressed);
    }
}

void Open(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    CPad& pad = Pads()[id];
    pad = CPad();  // a stale entry of a reused id starts afresh
    pad.m_controller.reset(controller);
}

void Close(SDL_JoystickID id) {
    auto found = Pads().find(id);
    if (found == Pads().end()) return;
    // Held keys are released before the pad is erased, so no key stays down after a controller
    // goes away.
    found->second.m_keys.ReleaseAll([](std::uint32_t key) { SendDeviceKey(key, false); });
    Pads().erase(found);
}

CPad* PadOf(SDL_JoystickID id) {
    auto found = Pads().find(id);
    return found == Pads().end() ? nullptr : &found->second;
}

}  // namespace

void CPadKeys::SetArrow(int arrow, Source source, bool held, CKeyChanges& changes) {
    std::uint8_t before = m_arrowSources[arrow];
    // Each arrow keeps one bit per source (D-pad, stick), and the key changes only when that set
    // goes between empty and non-empty. Example: D-pad left then stick left sends one press;
    // letting go of the D-pad sends nothing until the stick returns too.
    m_arrowSources[arrow] = held ? (before | source) : (before & ~source);
    if ((before != 0) != (m_arrowSources[arrow] != 0)) changes.Add(ArrowKey(arrow), held);
}

// The int16 axis value is widened to int32, so negating -32768 does not overflow.
void CPadKeys::SetStickAxis(int negativeArrow, int positiveArrow, std::int32_t value, CKeyChanges& changes) {
    auto update = [&](int arrow, std::int32_t reach) {
        bool held = (m_arrowSources[arrow] & STICK) != 0;
        // A press needs STICK_PRESS, a release needs falling below STICK_DEAD_ZONE, so a stick
        // resting between the two does not flutter.
        if (!held && reach >= STICK_PRESS) SetArrow(arrow, STICK, true, changes);
        else if (held && reach < STICK_DEAD_ZONE) SetArrow(arrow, STICK, false, changes);
    };
    // The side it leaves first, so that a swing across lets go before it presses.
    if (value >= 0) {
        update(negativeArrow, -value);
        update(positiveArrow, value);
    } else {
        update(positiveArrow, value);
        update(negativeArrow, -value);
    }
}

CKeyChanges CPadKeys::OnButton(SDL_GameControllerButton button, bool pressed) {
    CKeyChanges changes;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: SetArrow(ARROW_LEFT, DPAD, pressed, changes); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: SetArrow(ARROW_UP, DPAD, pressed, changes); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: SetArrow(ARROW_RIGHT, DPAD, pressed, changes); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: SetArrow(ARROW_DOWN, DPAD, pressed, changes); break;
    case SDL_CONTROLLER_BUTTON_A:
        // m_south drops repeated reports of the same state, so one press sends one space.
        if (m_south != pressed) changes.Add(KEY_SPACE, pressed);
        m_south = pressed;
        break;
    // Other buttons give no changes, though HandleGamepadEvent still reports the event as handled.
    default: break;
    }
    return changes;
}

CKeyChanges CPadKeys::OnAxis(SDL_GameControllerAxis axis, std::int16_t value) {
    CKeyChanges changes;
    // SDL's y axis points down: pushing the stick away from the player is up.
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) SetStickAxis(ARROW_LEFT, ARROW_RIGHT, value, changes);
    else if (axis == SDL_CONTROLLER_AXIS_LEFTY) SetStickAxis(ARROW_UP, ARROW_DOWN, value, changes);
    return changes;
}

bool HandleGamepadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: Open(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: Close(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (CPad* pad = PadOf(event.cbutton.which))
            Send(*pad, pad->m_keys.OnButton(static_cast<SDL_GameControllerButton>(event.cbutton.button),
                                             event.cbutton.state == SDL_PRESSED));
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (CPad* pad = PadOf(event.caxis.which))
            Send(*pad, pad->m_keys.OnAxis(static_cast<SDL_GameControllerAxis>(event.caxis.axis), event.caxis.value));
        return true;
    default: return false;
    }
}

std::optional<std::uint32_t> GamepadRepeatWait() {
    // Finds the earliest due repeat over all pads. Example: due at 1500 with now 1200 gives 300
    // ms; an overdue one gives 0; no repeating key gives nullopt.
    std::optional<std::uint64_t> next;
    for (auto& [id, pad] : Pads())
        if (pad.m_repeatKey && (!next || pad.m_nextRepeat < *next)) next = pad.m_nextRepeat;
    if (!next) return std::nullopt;
    std::uint64_t now = SDL_GetTicks64();
    return static_cast<std::uint32_t>(*next > now ? *next - now : 0);
}

void SendGamepadRepeats() {
    std::uint64_t now = SDL_GetTicks64();
    for (auto& [id, pad] : Pads()) {
        if (!pad.m_repeatKey || pad.m_nextRepeat > now) continue;
        // Counted from now rather than from the missed due time, so a late loop sends one repeat
        // instead of a burst: due 1500, sent at 1520, next at 1553.
        pad.m_nextRepeat = now + REPEAT_INTERVAL_MS;
        SendDeviceKey(pad.m_repeatKey, true);
    }
}

void ReleaseGamepadKeys() {
    for (auto& [id, pad] : Pads()) {
        pad.m_keys.ReleaseAll([](std::uint32_t key) { SendDeviceKey(key, false); });
        // Controllers stay open; only held keys and repeats are dropped.
        pad.m_repeatKey = 0;
    }
}

// Destroying each CPad closes its controller; unlike Close, this sends no key releases.
void CloseGamepads() { Pads().clear(); }

}  // namespace platform::window::detail
