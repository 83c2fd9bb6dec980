// CMainWindow's end without a display: what the close keeps (the recording's
// END line, the settings) is kept, and nothing touches a window again.
#include "app/CMainWindow.h"
#include "app/SettingsLocation.h"
#include "game/CGameWorld.h"
#include "platform/base/fs.h"

void CMainWindow::KeepStateWithoutDisplay() {
    // The watcher and the frame tick stop first: the tick count is final and
    // no thread presents any more.
    m_session->StopWatching();
    if (m_view) m_view->StopFrameTimer();
    m_session->FinishRecording();
    if (m_config) {
        platform::fs::SetCurrentDir(m_startDir.View());
        SaveSettings(*m_config);
    }
}
