// A long run and the terminal it runs in: Ctrl+C (or the terminal or console window closing)
// asks it to stop and print what it knows, and a progress line is only drawn where a person
// watches. One implementation per platform: terminal_posix.cpp, terminal_windows.cpp.
#pragma once

namespace zelvo {

// From here on, an interrupt or a closing terminal only asks the run to stop.
void watchForStop();
bool stopRequested();
// The partial result is out: a closing console window, which ends the process once its handler
// returns, may go now.
void stopHandled();

// Standard error is a terminal or console (not a file or pipe).
bool errorIsTerminal();

}  // namespace zelvo
