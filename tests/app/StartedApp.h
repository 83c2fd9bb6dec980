// The program started in-process the way main() starts it, for the
// whole-program tests: a platform session (the SDL drivers are whatever the
// test set in the environment), then CMainWindow with the current directory
// as its start directory, then its Initialize. Close, or the destructor, ends
// the application before the session it runs in.
#pragma once

#include "app/CMainWindow.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <memory>

class CStartedApp {
public:
    CStartedApp() = default;
    ~CStartedApp() { Close(); }
    CStartedApp(const CStartedApp&) = delete;
    CStartedApp& operator=(const CStartedApp&) = delete;

    // Fatal test failure when the session does not open or Initialize fails;
    // call it under ASSERT_NO_FATAL_FAILURE.
    void Start() {
        Close();
        m_session = std::make_unique<platform::window::CSession>();
        ASSERT_TRUE(m_session->IsOpen());
        m_app = std::make_unique<CMainWindow>();
        ASSERT_TRUE(m_app->Initialize());
    }
    void Close() {
        m_app.reset();
        m_session.reset();
    }

    CMainWindow* operator->() const { return m_app.get(); }
    CMainWindow& operator*() const { return *m_app; }

private:
    std::unique_ptr<platform::window::CSession> m_session;
    std::unique_ptr<CMainWindow> m_app;
};
