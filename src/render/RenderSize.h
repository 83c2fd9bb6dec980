// Render size: how big the renderer's targets are for a view, and the
// dynamic-resolution controller that scales them on a slow device.
//
// Policy (ChooseRenderSizes, a pure function):
// - A hardware GPU keeps the largest sizes: the picture at 1920 x 1080 and
//   the shadow target at 3840 x 2160, whatever the view; the hand-over scales
//   the picture into the view (supersampled when the view is smaller).
// - A CPU device pays per pixel and per byte, so nothing is drawn that the
//   view does not show: the picture is the view's own pixels times the
//   controller's scale (50 - 100 %), never above 1920 x 1080 (a larger view
//   is fitted inside it with its aspect kept); the hand-over then scales up
//   with filtering, and the outline is drawn lighter in proportion (so that
//   it keeps the weight of one view pixel). The shadow target is square, one texel per picture pixel
//   of the longer side, grown by the shadow window's margin (below) and
//   rounded up to a multiple of 64, between 512 and 2560:
//   the light's view is fitted to what the camera sees (CCamera), so that
//   density keeps the shadows' edges about a pixel soft. The targets
//   themselves are made for the scale of 100 % (m_roomWidth ...), and a
//   lower scale draws into a corner of them.
// - A view with no pixels (minimised, not yet laid out) gives no size: the
//   caller keeps the targets it has.
//
// CResolutionController holds one frame per 30 ms tick: it is told the
// device's time of every frame and answers with the scale for the next one.
// It steps down by 10 % as soon as most of the last few frames miss the
// budget, and steps back up only when the last frames would still fit the
// budget with room to spare at the larger size (how it judges that, and how
// long it waits after a try that failed, is told at the class). After a step
// it waits for frames drawn at the new size before it judges again.
//
// Threads: pure data; the frame thread owns the controller.
#pragma once

#include <cstdint>

struct CRenderSizes {
    std::int32_t m_width = 0, m_height = 0;              // picture, composite and main-pass targets
    std::int32_t m_shadowWidth = 0, m_shadowHeight = 0;  // the shadow target
    // Compact formats (CPU device): the character targets RGBA8 and RGBA16F,
    // no shadow target (the lookups read the shadow pass's depth buffer), the
    // back buffers BGRA8 (the window's own pixel order, so that presenting is
    // a plain copy). Otherwise the largest
    // formats: RGBA32F character and shadow targets, RGBA8 back buffers.
    bool m_compactFormats = false;
    // The ink outline's strength, 0.5..1: a picture drawn below the view's
    // size is scaled up, which widens the one-pixel outline to 1 / scale view
    // pixels; drawn that much lighter it keeps the weight of one view pixel.
    float m_outlineWeight = 1.0f;
    // The targets' own sizes where they are larger than what is drawn (0: the
    // same). A CPU device makes them for the view at full scale, and a lower
    // scale draws into their top-left corner: a step up in scale then makes
    // nothing anew and waits for nothing.
    std::int32_t m_roomWidth = 0, m_roomHeight = 0;
    std::int32_t m_shadowRoomWidth = 0, m_shadowRoomHeight = 0;
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    std::int32_t TargetWidth() const { return m_roomWidth > 0 ? m_roomWidth : m_width; }
    std::int32_t TargetHeight() const { return m_roomHeight > 0 ? m_roomHeight : m_height; }
    std::int32_t ShadowTargetWidth() const { return m_shadowRoomWidth > 0 ? m_shadowRoomWidth : m_shadowWidth; }
    std::int32_t ShadowTargetHeight() const { return m_shadowRoomHeight > 0 ? m_shadowRoomHeight : m_shadowHeight; }
    // Whether both need the same targets (sizes and formats).
    bool SameTargets(const CRenderSizes& other) const {
        return TargetWidth() == other.TargetWidth() && TargetHeight() == other.TargetHeight() &&
               ShadowTargetWidth() == other.ShadowTargetWidth() && ShadowTargetHeight() == other.ShadowTargetHeight() &&
               m_compactFormats == other.m_compactFormats;
    }
    // Whether a frame at these sizes draws into the targets last drawn at
    // `drawn`: the same targets, and a corner no smaller on any side. A
    // smaller corner takes new targets, because the pages the larger frames
    // touched would otherwise stay resident for as long as the targets live.
    bool GrowsWithin(const CRenderSizes& drawn) const {
        return SameTargets(drawn) && m_width >= drawn.m_width && m_height >= drawn.m_height &&
               m_shadowWidth >= drawn.m_shadowWidth && m_shadowHeight >= drawn.m_shadowHeight;
    }
    bool operator==(const CRenderSizes&) const = default;
};

enum class DeviceKind : std::uint8_t { Hardware, Cpu };

namespace render_size {

constexpr std::int32_t MAX_WIDTH = 1920, MAX_HEIGHT = 1080;
constexpr std::int32_t MAX_SHADOW_WIDTH = 3840, MAX_SHADOW_HEIGHT = 2160;
constexpr std::int32_t CPU_SHADOW_MIN = 512, CPU_SHADOW_MAX = 2560;
// On a CPU device the shadow target is kept between frames, drawn through a
// window this much larger than the camera's fitted one (CRenderer's shadow
// cache), and it has this much more texels per side, so that a texel covers
// as much ground as one of a fitted window would.
constexpr float SHADOW_WINDOW_MARGIN = 0.25f;
constexpr int MIN_SCALE = 50, MAX_SCALE = 100, SCALE_STEP = 10;

}  // namespace render_size

// The target sizes for a view of viewWidth x viewHeight pixels on a device of
// this kind at scalePercent (clamped to 50..100; a hardware GPU ignores it).
CRenderSizes ChooseRenderSizes(std::int32_t viewWidth, std::int32_t viewHeight, DeviceKind kind, int scalePercent);
// The largest layout for a picture of width x height: the shadow target twice
// as wide and high (in single precision), the largest formats.
CRenderSizes FullRenderSizes(std::int32_t width, std::int32_t height);

// Settles at the highest scale whose frames hold one logic tick, and climbs
// back when there is room. A step up is tried when the last frames, grown
// with the scale, would leave a tenth of the budget: grown in proportion to
// the scale, not to its square (the pixels), since part of a frame (the
// characters' shadows, the setup of each draw) does not grow with them. A
// try that the larger size does not hold (it steps down again within
// FAILED_TRY_FRAMES) makes the next try wait twice as long, up to
// LONGEST_WAIT frames; a size that holds brings the wait back to its start.
// Holding means holding for seconds: on a busy machine a size that fits
// most of the time but steps down at every other slow spell would change
// the picture's sharpness every second or two.
class CResolutionController {
public:
    static constexpr double BUDGET_MS = 30.0;     // one frame per logic tick
    static constexpr double HEADROOM = 0.9;       // a step up must leave this much of the budget unused
    static constexpr int FRAMES_TO_JUDGE = 4;     // frames over the budget before a step down
    static constexpr int FIRST_WAIT = 8;          // frames with room in a row before a step up
    static constexpr int LONGEST_WAIT = 1024;     // about half a minute
    static constexpr int FAILED_TRY_FRAMES = 300; // about ten seconds

    int Scale() const { return m_scale; }
    // The device's time of the frame just drawn, in ms; the scale for the
    // next frame. Frames drawn at an older scale (reported after a step) are
    // left out of the judgement.
    int OnFrame(double deviceMs, int drawnAtScale);
    void Reset(int scale = render_size::MAX_SCALE);

private:
    void Step(int scale, bool up);

    int m_scale = render_size::MAX_SCALE;
    int m_overBudget = 0;    // frames over the budget at the current scale, less those under it
    int m_roomToGrow = 0;    // frames in a row that would fit the next larger scale
    int m_framesAtScale = 0; // judged frames since the last step
    bool m_steppedUp = false;  // the last step was up
    int m_growWait = FIRST_WAIT;
};
