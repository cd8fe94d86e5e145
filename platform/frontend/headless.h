// Headless mode: the same scene and renderer as the window, driven by a fixed clock and a
// script of input commands, one per line:
//
//   tap X Y | tap @NAME | tap @PARENT/NAME     press, one frame, release, one frame
//   press X Y [FINGER] | press @NAME [FINGER]  a finger goes down (one frame)
//   move X Y [FINGER]                          a held finger moves (one frame)
//   release [FINGER]                           a finger goes up (one frame)
//   drag X1 Y1 X2 Y2 FRAMES [FINGER]           press, move evenly over FRAMES frames, release
//   key NAME                                   key down (one frame), key up (one frame)
//   keydown NAME | keyup NAME                  hold or let go of a key (one frame)
//   wait SECONDS                               run frames for that much game time
//   frames N                                   run N frames
//   pause | resume                             the application leaves / returns (one frame);
//                                              in the background no frames run and input is dropped
//   pick PATH | pick cancel                    answer the open image picker (one frame)
//   callback NAME [ARGUMENT]                   the device library calls the application's
//                                              callback NAME with the rest of the line (one frame)
//   screenshot PATH [SCALE]                    write the next rendered frame as PNG
//   quit                                       stop here
// Empty lines and lines starting with '#' are skipped; a word starting with '#' ends the
// line. An argument in double quotes keeps blanks and '#' ("/tmp/My Pictures/a b.jpg"),
// with \" for a quote and \\ for a backslash; a callback's argument is taken as written. Coordinates are pixels of the
// emulated screen, origin top-left as a user sees it. @NAME aims at the centre of the
// collider of the one active object of that name, as the main camera sees it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"

namespace eng {

class Engine;

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    std::string text;  // the line as written
};

// Checks every line (verbs, argument counts and types); the error names the line.
Result<std::vector<ScriptCommand>> ParseScript(const std::string& text);
Result<std::vector<ScriptCommand>> LoadScript(const std::string& path);

struct HeadlessOptions {
    int extraFrames = 0;   // frames to run after the script (or alone, without one)
    bool lenient = false;  // the built-in demo: a missing target is reported and skipped
};

// Runs the script; returns the process exit status (0, or 2 for a failed command).
int RunHeadless(Engine& engine, const std::vector<ScriptCommand>& script, const HeadlessOptions& options);

}  // namespace eng
