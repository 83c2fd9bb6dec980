// CMainWindow's end without a display: what the close keeps (the recording's
// END line, the settings) is kept, and nothing touches a window again.
#include "app/CMainWindow.h"
#include "app/SettingsLocation.h"
#include "game/CGameWorld.h"
#include "platform/base/fs.h"

void CMainWindow::KeepStateWithoutDisplay() {
    // The watcher and the frame tick stop first: the tick count is final and
    // no thread presents any more.
    m_watcher.reset();
    if (m_view) m_view->StopFrameTimer();
    if (m_recorder && m_world) m_recorder->Finish(m_world->m_logicTicks);
    if (m_config) {
        platform::fs::SetCurrentDir(m_startDir.View());
        SaveSettings(*m_config);
    }
}
