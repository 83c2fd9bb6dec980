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
// The window manager's close button or the close shortcut's request.
bool PushCloseRequest(Handle topLevel);
// The system's request to end the program (a signal, the session ending).
bool PushQuitRequest();

}  // namespace platform::window::input
