// Where the engine's mixed audio goes: an SDL2 audio device whose callback pulls
// eng::Audio::Mix, or, when none can be had, a silent sink thread that pulls the mix at
// the same pace and throws it away (so voices still end on time).
#pragma once

namespace eng {

class AudioDevice {
public:
    // Opens the SDL2 audio device when one can be had; otherwise sound goes to the silent
    // sink. Returns whether a real device is open.
    static bool Open();
    // Closes whichever sink is running; calling it again is harmless.
    static void Close();
};

}  // namespace eng
