// Input latching: frontends queue events between frames; the engine applies them at the
// start of a frame so every component sees the same state during that frame.
#include "platform/engine/input.h"

#include <array>
#include <cctype>
#include <mutex>
#include <string>

namespace eng {
namespace {

constexpr int kMaxFingers = 10;

struct Finger {
    bool down = false;
    bool began = false;   // went down this frame
    bool ended = false;   // went up this frame
    bool moved = false;   // moved by this frame's events
    Vec2 pos;
    Vec2 prevPos;
};

struct Event {
    enum Kind { Press, Move, Release, KeyEv } kind;
    int finger = 0;
    Vec2 pos;
    Key key = Key::Escape;
    bool down = false;
    bool repeat = false;  // the system's key repeat of a held key
};

struct InputState {
    std::mutex mu;
    std::vector<Event> queue;
    std::array<Finger, kMaxFingers> fingers{};
    std::array<bool, size_t(Key::Count)> keyHeld{}, keyDown{}, keyUp{}, keyRepeat{};
    bool consumed = false;  // taken by a dialog in front for the rest of the frame
    bool background = false;
};

InputState& S() {
    static InputState s;
    return s;
}

const char* const kKeyNames[] = {"escape", "space", "enter", "backspace", "left", "right", "up", "down",
                                 "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                 "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == size_t(Key::Count));

bool ValidFinger(int f) { return f >= 0 && f < kMaxFingers; }

}  // namespace

bool ParseKeyName(std::string_view name, Key& out) {
    std::string lower;
    for (char c : name) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "back" || lower == "esc") lower = "escape";
    if (lower == "return") lower = "enter";
    for (size_t i = 0; i < size_t(Key::Count); ++i)
        if (lower == kKeyNames[i]) { out = Key(i); return true; }
    return false;
}

const char* KeyName(Key k) { return size_t(k) < size_t(Key::Count) ? kKeyNames[size_t(k)] : "?"; }

bool Input::PrimaryDown() { return !S().consumed && S().fingers[0].began; }
bool Input::PrimaryHeld() { return !S().consumed && S().fingers[0].down; }
bool Input::PrimaryUp() { return !S().consumed && S().fingers[0].ended; }
Vec2 Input::PrimaryPosition() { return S().fingers[0].pos; }

int Input::TouchCount() {
    if (S().consumed) return 0;
    int n = 0;
    for (auto& f : S().fingers)
        if (f.down || f.ended) ++n;
    return n;
}

Touch Input::GetTouch(int i) {
    if (S().consumed) return {};
    int n = 0;
    for (int id = 0; id < kMaxFingers; ++id) {
        const Finger& f = S().fingers[id];
        if (!(f.down || f.ended)) continue;
        if (n++ != i) continue;
        Touch t;
        t.fingerId = id;
        t.position = f.pos;
        t.deltaPosition = f.began ? Vec2{} : f.pos - f.prevPos;
        if (f.ended) t.phase = TouchPhase::Ended;
        else if (f.began) t.phase = TouchPhase::Began;
        else if (t.deltaPosition == Vec2{}) t.phase = TouchPhase::Stationary;
        else t.phase = TouchPhase::Moved;
        return t;
    }
    return {};
}

bool Input::KeyDown(Key k) { return !S().consumed && S().keyDown[size_t(k)]; }
bool Input::KeyHeld(Key k) { return !S().consumed && S().keyHeld[size_t(k)]; }
bool Input::KeyUp(Key k) { return !S().consumed && S().keyUp[size_t(k)]; }
bool Input::KeyRepeated(Key k) { return !S().consumed && S().keyRepeat[size_t(k)]; }

void Input::Consume() { S().consumed = true; }
bool Input::Consumed() { return S().consumed; }

void Input::FeedPress(int finger, Vec2 p) {
    if (!ValidFinger(finger)) return;
    std::lock_guard l(S().mu);
    if (S().background) return;
    S().queue.push_back({Event::Press, finger, p});
}
void Input::FeedMove(int finger, Vec2 p) {
    if (!ValidFinger(finger)) return;
    std::lock_guard l(S().mu);
    if (S().background) return;
    S().queue.push_back({Event::Move, finger, p});
}
void Input::FeedRelease(int finger) {
    if (!ValidFinger(finger)) return;
    std::lock_guard l(S().mu);
    S().queue.push_back({Event::Release, finger, {}});
}
void Input::FeedKey(Key k, bool down) {
    std::lock_guard l(S().mu);
    if (down && S().background) return;
    Event e{Event::KeyEv, 0, {}, k, down};
    S().queue.push_back(e);
}
void Input::FeedKeyRepeat(Key k) {
    std::lock_guard l(S().mu);
    if (S().background) return;
    Event e{Event::KeyEv, 0, {}, k, true, true};
    S().queue.push_back(e);
}

void Input::Latch() {
    InputState& s = S();
    std::vector<Event> events;
    {
        std::lock_guard l(s.mu);
        events.swap(s.queue);
    }
    s.consumed = false;
    for (auto& f : s.fingers) {
        f.began = false;
        f.ended = false;
        f.moved = false;
        f.prevPos = f.pos;
    }
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.keyRepeat.fill(false);
    // Events apply in order until one would give a finger or a key a second edge in this
    // frame (a release after its press, a press after its release), move a finger that
    // went down in this frame, or lift a finger that moved in this frame: that one and all
    // after it wait for the next frame. So a quick tap is a press frame and then a release
    // frame, a press is seen where it happened, and a drag or fling is seen held at its
    // last point before it ends; no control can miss an edge or the end of a drag.
    size_t used = 0;
    for (; used < events.size(); ++used) {
        const Event& e = events[used];
        if (e.kind == Event::KeyEv) {
            const size_t k = size_t(e.key);
            if (s.keyDown[k] || s.keyUp[k] || s.keyRepeat[k]) break;
            if (e.repeat) s.keyRepeat[k] = s.keyHeld[k];
            else if (e.down && !s.keyHeld[k]) { s.keyHeld[k] = true; s.keyDown[k] = true; }
            else if (!e.down && s.keyHeld[k]) { s.keyHeld[k] = false; s.keyUp[k] = true; }
            continue;
        }
        Finger& f = s.fingers[e.finger];
        if (f.began || f.ended || (e.kind == Event::Release && f.down && f.moved)) break;
        switch (e.kind) {
            case Event::Press:
                f.down = true;
                f.began = true;
                f.pos = e.pos;
                f.prevPos = e.pos;
                break;
            case Event::Move:
                if (f.down && !(e.pos == f.pos)) {
                    f.pos = e.pos;
                    f.moved = true;
                }
                break;
            case Event::Release:
                if (f.down) {
                    f.down = false;
                    f.ended = true;
                }
                break;
            case Event::KeyEv: break;
        }
    }
    if (used < events.size()) {
        std::lock_guard l(s.mu);
        s.queue.insert(s.queue.begin(), events.begin() + std::ptrdiff_t(used), events.end());
    }
}

void Input::SetBackground(bool background) {
    std::lock_guard l(S().mu);
    S().background = background;
}

bool Input::Pending() {
    std::lock_guard l(S().mu);
    return !S().queue.empty();
}

void Input::Reset() {
    InputState& s = S();
    std::lock_guard l(s.mu);
    s.queue.clear();
    s.fingers = {};
    s.keyHeld.fill(false);
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.keyRepeat.fill(false);
    s.consumed = false;
    s.background = false;
}

}  // namespace eng
