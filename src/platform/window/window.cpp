// The window tree: the records of every window (top-level and child), their
// rectangles, visibility, painting, capture and focus, and the mailbox that
// other threads post into. The top-level SDL window itself is top_level.cpp.
#include "platform/window/window.h"
#include "platform/window/window_state.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

namespace platform::window {

namespace detail {

// Function-local static, made on first call and shared by all code of the layer; CSession assigns
// a fresh CState to it when it opens and when it closes, which also restarts handle numbering at
// 1.
CState& State() {
    static CState state;
    return state;
}

// Handles start at 1, so NO_WINDOW and any destroyed or unknown handle give nullptr; callers rely
// on this to ignore stale handles.
CWindowRecord* Find(Handle window) {
    auto found = State().m_windows.find(window);
    return found == State().m_windows.end() ? nullptr : found->second.get();
}

// Climbs parent links to the record whose parent is NO_WINDOW; a broken link yields nullptr rather
// than a partial ancestor.
CWindowRecord* TopLevelOf(Handle window) {
    CWindowRecord* record = Find(window);
    while (record && record->m_parent != NO_WINDOW) record = Find(record->m_parent);
    return record;
}

// Linear scan over all records; only top-level records own an SDL window to compare.
CWindowRecord* FindBySdlId(std::uint32_t sdlWindowId) {
    for (auto& [handle, record] : State().m_windows)
        if (record->m_top && SDL_GetWindowID(record->m_top->m_sdlWindow.get()) == sdlWindowId) return record.get();
    return nullptr;
}

// Does nothing for a handle not in the tree, so callers that remove a window must mark before
// removing it.
void MarkForComposition(Handle window, bool shapeMayHaveChanged) {
    CWindowRecord* top = TopLevelOf(window);
    if (!top) return;
    top->m_top->m_needsComposition = true;
    if (shapeMayHaveChanged) top->m_top->m_shapeMayHaveChanged = true;
}

// Reallocates only when the size differs (a 100x50 rectangle kept at 100x50 keeps its bitmap and
// pixels), but always invalidates and flags the content for upload.
void MatchSurfaceToRect(CWindowRecord& record) {
    if (record.m_surface.Width() != record.m_rect.m_width || record.m_surface.Height() != record.m_rect.m_height)
        record.m_surface = gdi::CBitmap(record.m_rect.m_width, record.m_rect.m_height);
    record.m_invalid = true;
    record.m_contentChanged = true;
}

// Skips the top-level's own rectangle because it is in screen coordinates; e.g. a child at (5,5)
// inside a child at (10,20) gives (15,25).
gdi::CRect RectInTopLevel(const CWindowRecord& record) {
    if (record.m_parent == NO_WINDOW) return gdi::CRect{0, 0, record.m_rect.m_width, record.m_rect.m_height};
    gdi::CRect rect = record.m_rect;
    for (const CWindowRecord* parent = Find(record.m_parent); parent && parent->m_parent != NO_WINDOW;
         parent = Find(parent->m_parent)) {
        rect.m_x += parent->m_rect.m_x;
        rect.m_y += parent->m_rect.m_y;
    }
    return rect;
}

// A missing parent ends the walk, which counts as showing.
bool IsShowing(const CWindowRecord& record) {
    for (const CWindowRecord* walk = &record; walk; walk = Find(walk->m_parent))
        if (!walk->m_visible) return false;
    return true;
}

// Synchronous, with the size the record has now; ShowTopLevel therefore places a maximised window
// before calling it.
void SendSize(CWindowRecord& record, SizeType type) {
    CMessage message;
    message.m_kind = MessageKind::Size;
    message.m_sizeType = type;
    message.m_width = record.m_rect.m_width;
    message.m_height = record.m_rect.m_height;
    SendMessage(record.m_handle, message);
}

// Several entries can never share a window: one is created only when the search finds none.
gdi::CBitmap CMailbox::PutImage(Handle window, gdi::CBitmap image) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CPresented* entry = nullptr;
    for (CPresented& candidate : m_presented)
        if (candidate.m_window == window) entry = &candidate;
    if (!entry) {
        m_presented.emplace_back();
        entry = &m_presented.back();
        entry->m_window = window;
    }
    // If the last image was never delivered it is handed back unseen; otherwise the spare is. E.g.
    // put A, put B before delivery: A returns; after B is delivered, the next put returns what the
    // window showed before B.
    gdi::CBitmap reusable = entry->m_fresh ? std::move(entry->m_image) : std::move(entry->m_spare);
    entry->m_spare = gdi::CBitmap();
    entry->m_image = std::move(image);
    entry->m_fresh = true;
    return reusable;
}

// Runs under the mutex while touching window records, so it belongs to the main thread only.
void CMailbox::DeliverImages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CPresented& entry : m_presented) {
        if (!entry.m_fresh) continue;
        entry.m_fresh = false;
        CWindowRecord* record = Find(entry.m_window);
        // The window is gone: its image is kept as the spare for the producer's next PutImage.
        if (!record) {
            entry.m_spare = std::move(entry.m_image);
            continue;
        }
        // A window that showed its painted bitmap until now changes the shape.
        bool wasPainted = record->m_image.IsEmpty();
        // After the swap the entry holds the window's previous image, which then becomes the
        // spare.
        std::swap(record->m_image, entry.m_image);
        entry.m_spare = std::move(entry.m_image);
        record->m_contentChanged = true;
        MarkForComposition(entry.m_window, wasPainted);
    }
}

void CMailbox::PutMessage(Handle window, const CMessage& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.emplace_back(window, message);
}



// Hands over every queued message in posting order and leaves the queue empty under the same lock.
std::vector<std::pair<Handle, CMessage>> CMailbox::TakeMessages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_messages, {});
}

void CMailbox::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_presented.clear();
    m_messages.clear();
}

// Outlives sessions; CSession's destructor empties it with Clear.
CMailbox& Mailbox() {
    static CMailbox mailbox;
    return mailbox;
}

}  // namespace detail

using namespace detail;

// Handles only grow within a session, so a destroyed window's handle is never given to a new one
// until State is reset.
Handle detail::AddRecord(std::unique_ptr<CWindowRecord> record) {
    Handle handle = State().m_nextHandle++;
    record->m_handle = handle;
    State().m_windows[handle] = std::move(record);
    return handle;
}

// Children go first, depth first; the record itself is erased last, which frees it, so nothing may
// use record after that line.
void detail::DestroyRecord(Handle window) {
    CWindowRecord* record = Find(window);
    if (!record) return;
    // Iterates a copy because each child's removal erases it from this record's m_children.
    for (Handle child : std::vector<Handle>(record->m_children)) DestroyRecord(child);
    if (CWindowRecord* parent = Find(record->m_parent)) std::erase(parent->m_children, window);
    // A top-level's own textures go with its CTopLevel; only children need erasing from their
    // top-level's map.
    if (CWindowRecord* top = TopLevelOf(window); top && top != record) top->m_top->m_textures.erase(window);
    CState& state = State();
    if (state.m_capture == window) ReleaseCapture();
    if (state.m_focus == window) state.m_focus = NO_WINDOW;
    if (state.m_systemFocus == window) state.m_systemFocus = NO_WINDOW;
    state.m_windows.erase(window);
}

// Negative sizes become 0; appending makes the new child the topmost sibling; it starts hidden
// since m_visible defaults to false.
Handle CreateChild(Handle parent, const gdi::CRect& rect, WindowProc proc) {
    CWindowRecord* parentRecord = Find(parent);
    if (!parentRecord) return NO_WINDOW;
    auto record = std::make_unique<CWindowRecord>();
    record->m_parent = parent;
    record->m_rect = gdi::CRect{rect.m_x, rect.m_y, std::max(0, rect.m_width), std::max(0, rect.m_height)};
    record->m_proc = proc;
    MatchSurfaceToRect(*record);
    Handle handle = AddRecord(std::move(record));
    parentRecord->m_children.push_back(handle);
    return handle;
}

// Marking must come first: after DestroyRecord, TopLevelOf can no longer find the window.
void DestroyWindow(Handle window) {
    MarkForComposition(window);
    DestroyRecord(window);
}

bool IsWindow(Handle window) { return Find(window) != nullptr; }

void SetUserData(Handle window, void* data) {
    if (CWindowRecord* record = Find(window)) record->m_userData = data;
}

void* GetUserData(Handle window) {
    CWindowRecord* record = Find(window);
    return record ? record->m_userData : nullptr;
}

void ShowWindow(Handle window, ShowCommand command) {
    CWindowRecord* record = Find(window);
    if (!record) return;
    MarkForComposition(window);
    if (record->m_top) {
        ShowTopLevel(*record, command);
        return;
    }
    // Children are only shown or hidden; they have no show states of their own.
    record->m_visible = command != ShowCommand::Hide;
    if (record->m_visible) record->m_invalid = true;
}

bool IsVisible(Handle window) {
    CWindowRecord* record = Find(window);
    return record && record->m_visible;
}

void SetWindowPos(Handle window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  std::uint32_t flags) {
    CWindowRecord* record = Find(window);
    if (!record) return;
    gdi::CRect rect = record->m_rect;
    // POS_NO_MOVE keeps the old position, POS_NO_SIZE the old size; e.g. POS_NO_MOVE with width -5
    // keeps x,y and sets width 0.
    if (!(flags & POS_NO_MOVE)) rect.m_x = x, rect.m_y = y;
    if (!(flags & POS_NO_SIZE)) rect.m_width = std::max(0, width), rect.m_height = std::max(0, height);
    if (record->m_top) {
        PlaceTopLevel(*record, rect);
    } else {
        bool resized = rect.m_width != record->m_rect.m_width || rect.m_height != record->m_rect.m_height;
        record->m_rect = rect;
        if (resized) MatchSurfaceToRect(*record);
    }
    MarkForComposition(window);
    // Shows only after the new rectangle is in place, so a shown window paints at its final size.
    if (flags & POS_SHOW) ShowWindow(window, ShowCommand::Show);
}

gdi::CRect GetWindowRect(Handle window) {
    CWindowRecord* record = Find(window);
    return record ? record->m_rect : gdi::CRect{};
}

// Adds the window's own origin and every ancestor's, the top-level's screen position last; e.g.
// (1,1) in a child at (10,20) of a top-level at (100,200) gives (111,221).
CPoint ClientToScreen(Handle window, CPoint point) {
    for (CWindowRecord* record = Find(window); record; record = Find(record->m_parent)) {
        point.m_x += record->m_rect.m_x;
        point.m_y += record->m_rect.m_y;
    }
    return point;
}

void Invalidate(Handle window) {
    if (CWindowRecord* record = Find(window)) record->m_invalid = true;
}

void UpdateWindow(Handle window) {
    CWindowRecord* record = Find(window);
    // Hidden windows are not painted; they stay marked until they show.
    if (!record || !record->m_invalid || !IsShowing(*record)) return;
    CMessage message;
    message.m_kind = MessageKind::Paint;
    SendMessage(window, message);
    // A procedure that does not paint still leaves the window valid, or it
    // would be asked again and again.
    if (CWindowRecord* after = Find(window)) after->m_invalid = false;
}

// The reference stays valid only until the window is resized or destroyed.
gdi::CBitmap& BeginPaint(Handle window) {
    CWindowRecord* record = Find(window);
    assert(record && "BeginPaint on a window that does not exist");
    record->m_invalid = false;
    return record->m_surface;
}

void EndPaint(Handle window) {
    if (CWindowRecord* record = Find(window)) {
        record->m_contentChanged = true;
        MarkForComposition(window);
    }
}

// Wakes the loop so the image is delivered without waiting for another event.
gdi::CBitmap PresentImage(Handle window, gdi::CBitmap image) {
    gdi::CBitmap reusable = Mailbox().PutImage(window, std::move(image));
    WakeMessageLoop();
    return reusable;
}

void PostMessage(Handle window, const CMessage& message) {
    Mailbox().PutMessage(window, message);
    WakeMessageLoop();
}

void SetCapture(Handle window) {
    CWindowRecord* record = Find(window);
    if (!record) return;
    State().m_capture = window;
    // Lets the drag go on outside the window; not every system supports it.
    SDL_CaptureMouse(SDL_TRUE);
}

// Returns early so SDL is asked to release only when a capture was recorded.
void ReleaseCapture() {
    if (State().m_capture == NO_WINDOW) return;
    State().m_capture = NO_WINDOW;
    SDL_CaptureMouse(SDL_FALSE);
}

Handle GetCapture() { return State().m_capture; }

// Unknown handles are ignored, so focus cannot be cleared this way.
void SetFocus(Handle window) {
    if (Find(window)) State().m_focus = window;
}

Handle GetFocus() { return State().m_focus; }

// Messages to unknown windows or windows without a procedure are dropped silently.
void SendMessage(Handle window, const CMessage& message) {
    CWindowRecord* record = Find(window);
    if (record && record->m_proc) record->m_proc(window, message);
}

// Only records the request; the loop checks the flag after the current message.
void PostQuit(std::int32_t exitCode) {
    State().m_quitPosted = true;
    State().m_exitCode = exitCode;
}

}  // namespace platform::window
