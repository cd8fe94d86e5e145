// Input of the current frame: the primary touch (mouse or first finger), further
// touches, and keys. Screen positions are pixels of the emulated screen with the origin
// at the bottom-left corner (a window's or a script's top-left points are converted
// by the frontend).
//
// Events arrive between frames from the frontend (Input::Feed*) and are latched at the
// start of a frame, in order. Every press and every release gets a frame of its own: a
// press and a release of the same finger (or key) that arrive together are seen in two
// consecutive frames, the press first, so a control that remembers the press and acts
// on the release sees both. The press frame shows the finger where it went down (later
// moves wait for the next frame); moves that arrive with a release are seen first, the
// finger still down at their last point, and the release in the frame after, so a
// control that follows a held finger sees where a quick drag or fling ended.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace eng {

enum class Key { Escape, Space, Enter, Backspace, Left, Right, Up, Down,
                 A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
                 Count };

bool ParseKeyName(std::string_view name, Key& out);  // "escape", "back", "space", "c", …
const char* KeyName(Key k);

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, bottom-left origin
    Vec2 deltaPosition;  // movement since the last frame
    TouchPhase phase = TouchPhase::Stationary;
};

class Input {
public:
    // The primary touch (finger 0, or the mouse).
    static bool PrimaryDown();   // went down this frame
    static bool PrimaryHeld();   // is down
    static bool PrimaryUp();     // went up this frame
    static Vec2 PrimaryPosition();  // current (or last) position

    // Every touch that is down this frame or ended this frame.
    static int TouchCount();
    static Touch GetTouch(int i);

    static bool KeyDown(Key k);
    static bool KeyHeld(Key k);
    static bool KeyUp(Key k);
    // A held key repeated this frame, at the pace of the system's key repeat.
    static bool KeyRepeated(Key k);

    // A dialog in front takes this frame's input: for the rest of the frame every query
    // above answers as if nothing were touched or pressed. The next frame starts afresh.
    static void Consume();
    static bool Consumed();

    // Frontend side: queue events for the next frame.
    static void FeedPress(int finger, Vec2 screenPos);
    static void FeedMove(int finger, Vec2 screenPos);
    static void FeedRelease(int finger);
    static void FeedKey(Key k, bool down);
    static void FeedKeyRepeat(Key k);  // the system repeated a held key
    // An application in the background gets no input: while this is set, presses, moves
    // and key presses fed in are dropped rather than saved up for the return. Releases
    // still go through, so a finger or key held when the application left is let go.
    static void SetBackground(bool background);
    // Engine side: apply the queued events (start of a frame); what must wait for a
    // later frame stays queued.
    static void Latch();
    // Events wait for a frame (the frontend must not sleep until the next event).
    static bool Pending();
    static void Reset();
};

}  // namespace eng
