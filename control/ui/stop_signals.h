#pragma once
// SIGTERM and SIGINT end the program whatever it is doing.

namespace tv {

// From now on SIGTERM and SIGINT close the window as its close button does,
// so that the review is saved, or its rescue copy written, on the way out.
// When the main thread has not ended `grace_seconds` later (it is stuck in
// some long work), a watchdog thread ends the process; a second signal ends
// it at once. Either way the exit status is 128 + the signal. Call once,
// after SDL_Init, which would otherwise put its own handlers in place.
void install_stop_signals(double grace_seconds);

// The language of the watchdog's last word on standard error, kept with the
// interface language.
void set_stop_signals_english(bool english);

// The signal that asked the program to stop, 0 when none did.
int stop_signal_received();

}  // namespace tv
