// platform::window::input: input injected as if the user had given it, for
// tests and tools. The events enter the window system's queue and take the
// same path as real input (hit testing, capture, focus, key translation) when
// the message loop next runs. Main thread.
#pragma once

#include "platform/window/window.h"

#include <cstdint>

namespace platform::window::input {

enum class MouseButton { Left, Right, Middle };

// point: client coordinates of the top-level window (may lie outside it, as a
// captured drag does). False when the window does not exist or the queue is full.
bool PushMouseButton(Handle topLevel, CPoint point, MouseButton button, bool pressed);
bool PushMouseMove(Handle topLevel, CPoint point);
bool PushMouseWheel(Handle topLevel, std::int32_t notches);
// virtualKey as key messages carry it; repeat marks a key held down.
bool PushKey(Handle topLevel, std::uint32_t virtualKey, bool pressed, bool repeat = false, bool alt = false);
// A key that has no virtual-key code (a media key).
bool PushUncodedKey(Handle topLevel, bool pressed);
// The window manager's close button or the close shortcut's request.
bool PushCloseRequest(Handle topLevel);
// The window system gives the window the keyboard focus, or takes it away
// (another program's window gets it).
bool PushFocusChange(Handle topLevel, bool gained);
// The system's request to end the program (a signal, the session ending).
bool PushQuitRequest();

// A virtual game controller, plugged in as a real one would be: the message
// loop opens it and takes its buttons and stick from then on. Changes reach
// the loop as events at its next run. A CSession must be open.
enum class PadButton { South, East, DpadUp, DpadDown, DpadLeft, DpadRight };
enum class PadAxis { LeftX, LeftY };
using PadId = std::int32_t;
constexpr PadId NO_PAD = -1;
PadId AttachVirtualPad();
bool SetPadButton(PadId pad, PadButton button, bool pressed);
// value from -32768 to 32767; y grows downwards, as controllers report it.
bool SetPadAxis(PadId pad, PadAxis axis, std::int16_t value);
// Unplugs it.
bool DetachVirtualPad(PadId pad);

}  // namespace platform::window::input
