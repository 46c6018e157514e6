#pragma once

// Windows in tests need a display (run the test program under xvfb-run); without one, window
// tests skip.

// True when a display is there. Also replaces Xlib's default error handler, which ends the
// process on errors that a bare X server without a window manager raises, with a tolerant one.
bool windowTestsCanRun();
