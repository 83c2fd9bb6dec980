// The title-bar buttons: image buttons that show one picture normally and
// another while the left mouse button is held on them, and run their action
// when it is released.
//
// The main window creates them (close, maximise, minimise) as its children:
// it allocates one, sets m_bkColor, then calls Create and LoadImages, and
// moves them on maximise and restore. A press captures the mouse, so the
// release always comes back to the pressed button and the action runs
// wherever the pointer then is (there is no hover state). A missing picture
// leaves the button an opaque square of m_bkColor that still acts.
//
// The three title-bar buttons are given their action (an operation of the
// application) at construction. Main thread only.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>
#include <string_view>


class CCustomButton {
public:
    platform::window::Handle m_hWnd = platform::window::NO_WINDOW;
    std::int32_t m_x = 0, m_y = 0;          // position in the parent's client area, from creation
    std::int32_t m_drawX = 0, m_drawY = 0;  // origin of the drawing rectangle inside the button
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_bkColor[4] = {0, 0, 0, 0};  // A, R, G, B filled behind the picture
    bool m_isPressed = false;
    platform::gdi::CBitmap m_image;      // shown normally
    platform::gdi::CBitmap m_imageDown;  // shown while pressed

    CCustomButton() = default;
    virtual ~CCustomButton();
    CCustomButton(const CCustomButton&) = delete;
    CCustomButton& operator=(const CCustomButton&) = delete;

    // Creates the button's child window at (x, y) under parent and shows it;
    // false when the window could not be made.
    bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                platform::window::Handle parent);
    // Pictures from files; a missing or broken file leaves that picture empty
    // (the button still acts). True only when both pictures loaded.
    bool LoadImages(std::u16string_view path, std::u16string_view pathDown);
    // The colour fill, then the current picture scaled into the drawing rectangle.
    bool Paint(platform::gdi::CBitmap& target) const;
    // The button's action; the base class has none.
    virtual bool OnClick();

    // Every message of the button (reached through window::ForwardToObject).
    void OnMessage(const platform::window::CMessage& message);

private:
    void OnLButtonDown();
    void OnLButtonUp();
};

// A button that runs the action it was given: the title-bar buttons are
// given their application's operations, so that a button knows nothing of
// the window it sits on.
class CActionButton : public CCustomButton {
public:
    explicit CActionButton(std::function<void()> action) : m_action(std::move(action)) {}
    bool OnClick() override;

private:
    std::function<void()> m_action;
};

// Saves the settings into the start directory and ends the program.
class CButtonClose : public CActionButton {
public:
    using CActionButton::CActionButton;
};

// Toggles between maximised and restored.
class CButtonMaximize : public CActionButton {
public:
    using CActionButton::CActionButton;
};

// Minimises the main window.
class CButtonMinimize : public CActionButton {
public:
    using CActionButton::CActionButton;
};
