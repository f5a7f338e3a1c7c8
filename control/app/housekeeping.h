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
// Join measuring runs in slices: a short one inside each frame, so that a
// frame with its drawing stays within 16 ms, and slices of the budget
// between frames while no input waits, until the next frame is due. While
// pairs are left, the next frame (the progress shown) comes after
// kMeasureRepaint.
inline constexpr long long kMeasureBudgetNs = 12'000'000;
inline constexpr long long kMeasureFrameSliceNs = 2'000'000;
inline constexpr double kMeasureRepaint = 0.4;

void review_frame_step(App& app, FrameContext& context);

// One slice of join measuring between frames, of at most kMeasureBudgetNs:
// true while units are left to measure (so the caller may give another).
// Nothing is measured, and false is answered, outside the joins review or
// while its context font is still to come.
bool measure_joins_between_frames(App& app, FrameContext& context);

// What the window does between two frames: slices of join measuring until
// `stop` (input waiting, or the next frame due) says so, one slice at least
// unless input waits, so that frames asked for at once (a screenshot run's)
// leave the measuring its room.
template <class Stop>
void measure_joins_before_frame(App& app, FrameContext& context, Stop&& stop) {
  bool sliced = false;
  while (true) {
    if (stop(sliced)) return;
    if (!measure_joins_between_frames(app, context)) return;
    sliced = true;
  }
}

void review_frame_step(App& app, FrameContext& context);

}  // namespace tv
