#pragma once
// The review's heartbeat, run first in every frame: the clock, the rescue
// offer, the comparison, the join measures, dropped files, reloading a
// changed source, the note box, saving, notices and the next frame.

namespace tv {

struct App;
class FrameContext;

inline constexpr double kSourceCheckInterval = 1.5;  // seconds
inline constexpr double kSaveDelay = 0.8;            // saved after more than this
inline constexpr double kNoticeLife = 3.0;           // gone after more than this
inline constexpr double kIdleRepaint = 1.6;
inline constexpr double kBuildingRepaint = 0.25;
// While a previous version is made ready: the rate of a window that draws.
inline constexpr double kPreparingRepaint = 1.0 / 60.0;
inline constexpr long long kMeasureBudgetNs = 12'000'000;
// A frame measures for twice as long as the rest of the window took since
// its last slice, at least the budget and never longer than this, so that
// the window still answers within a fraction of a second; a longer pause
// than kMeasureWaitNs was a wait, not a frame.
inline constexpr long long kLongestMeasureSliceNs = 250'000'000;
inline constexpr long long kMeasureWaitNs = 1'000'000'000;

void review_frame_step(App& app, FrameContext& context);

}  // namespace tv
