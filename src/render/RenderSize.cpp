#include "render/RenderSize.h"

#include <algorithm>
#include <cmath>

using namespace render_size;

namespace {

std::int32_t ScaleSide(std::int32_t side, double factor) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(static_cast<double>(side) * factor)));
}

std::int32_t CpuShadowSide(std::int32_t width, std::int32_t height) {
    auto longer = static_cast<std::int32_t>(std::ceil(std::max(width, height) * (1.0f + SHADOW_WINDOW_MARGIN)));
    std::int32_t rounded = (longer + 63) / 64 * 64;
    return std::clamp(rounded, CPU_SHADOW_MIN, CPU_SHADOW_MAX);
}

}  // namespace

CRenderSizes ChooseRenderSizes(std::int32_t viewWidth, std::int32_t viewHeight, DeviceKind kind, int scalePercent) {
    CRenderSizes sizes;
    if (viewWidth <= 0 || viewHeight <= 0) return sizes;
    if (kind == DeviceKind::Hardware) return FullRenderSizes(MAX_WIDTH, MAX_HEIGHT);
    // A view larger than the largest picture is fitted inside it, aspect kept.
    double fit = std::min({1.0, static_cast<double>(MAX_WIDTH) / viewWidth, static_cast<double>(MAX_HEIGHT) / viewHeight});
    double factor = fit * std::clamp(scalePercent, MIN_SCALE, MAX_SCALE) / 100.0;
    sizes.m_width = std::min(MAX_WIDTH, ScaleSide(viewWidth, factor));
    sizes.m_height = std::min(MAX_HEIGHT, ScaleSide(viewHeight, factor));
    sizes.m_shadowWidth = sizes.m_shadowHeight = CpuShadowSide(sizes.m_width, sizes.m_height);
    // The same sums at the full scale, so that 100 % fills the room exactly.
    double fullFactor = fit * MAX_SCALE / 100.0;
    sizes.m_roomWidth = std::min(MAX_WIDTH, ScaleSide(viewWidth, fullFactor));
    sizes.m_roomHeight = std::min(MAX_HEIGHT, ScaleSide(viewHeight, fullFactor));
    sizes.m_shadowRoomWidth = sizes.m_shadowRoomHeight = CpuShadowSide(sizes.m_roomWidth, sizes.m_roomHeight);
    sizes.m_compactFormats = true;
    sizes.m_outlineWeight = std::clamp(static_cast<float>(sizes.m_width) / static_cast<float>(viewWidth), 0.5f, 1.0f);
    return sizes;
}

CRenderSizes FullRenderSizes(std::int32_t width, std::int32_t height) {
    CRenderSizes sizes;
    if (width <= 0 || height <= 0) return sizes;
    sizes.m_width = width;
    sizes.m_height = height;
    sizes.m_shadowWidth = static_cast<std::int32_t>(static_cast<float>(width) * 2.0f);
    sizes.m_shadowHeight = static_cast<std::int32_t>(static_cast<float>(height) * 2.0f);
    return sizes;
}

void CResolutionController::Reset(int scale) {
    Step(scale, false);
    m_growWait = FIRST_WAIT;
}

void CResolutionController::Step(int scale, bool up) {
    m_scale = std::clamp(scale, MIN_SCALE, MAX_SCALE);
    m_overBudget = m_roomToGrow = m_framesAtScale = 0;
    m_steppedUp = up;
}

int CResolutionController::OnFrame(double deviceMs, int drawnAtScale) {
    if (drawnAtScale != m_scale || !(deviceMs >= 0.0)) return m_scale;  // stale or unmeasured
    ++m_framesAtScale;
    // A larger size that has held a while ends the waiting.
    if (m_steppedUp && m_framesAtScale == FAILED_TRY_FRAMES) m_growWait = FIRST_WAIT;
    // A frame against the trend takes one back rather than starting over, so
    // an odd fast frame on a busy machine does not hide a slow run.
    auto count = [](int run, bool hit) { return hit ? run + 1 : std::max(0, run - 1); };
    m_overBudget = count(m_overBudget, deviceMs > BUDGET_MS);
    const double larger = static_cast<double>(m_scale + SCALE_STEP) / m_scale;
    const bool wouldFit = m_scale < MAX_SCALE && deviceMs * larger <= BUDGET_MS * HEADROOM;
    m_roomToGrow = wouldFit ? m_roomToGrow + 1 : 0;  // one frame that would not fit is enough to wait
    if (m_overBudget >= FRAMES_TO_JUDGE && m_scale > MIN_SCALE) {
        // Only a size that held ends the waiting; a step down after a try
        // that did not hold doubles it, and any other keeps it.
        const bool failedTry = m_steppedUp && m_framesAtScale < FAILED_TRY_FRAMES;
        if (failedTry) m_growWait = std::min(m_growWait * 2, LONGEST_WAIT);
        Step(m_scale - SCALE_STEP, false);
    } else if (m_roomToGrow >= m_growWait) {
        Step(m_scale + SCALE_STEP, true);
    }
    return m_scale;
}
