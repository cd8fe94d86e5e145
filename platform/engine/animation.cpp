// Animation clips: linear interpolation between keys; events fire as their time passes.
#include "platform/engine/animation.h"

#include <cmath>
#include <algorithm>
#include <functional>

#include "platform/base/log.h"
#include "platform/engine/renderers.h"

namespace eng {
namespace {
// Turns keyframes into an object's pose and plays named clips over time. Play picks a clip and
// poses its first instant; Advance then moves the clock, sends the events passed and hands the new
// time to Apply, which samples the filled tracks. Sample poses without touching the playback
// state. SampleKeys needs at least one key, in ascending time order, and holds the end values
// outside the keyed range.
template <typename K, typename V>
V SampleKeys(const std::vector<K>& keys, float t) {
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            // Keys at 1 s and 3 s with values 10 and 20 give u = 0.25 at t = 1.5, hence 12.5.
            const float u = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * u;
        }
    }
    return keys.back().value;
}
}  // namespace

void Animator::AddClip(AnimationClip clip) {
    for (auto& c : clips_)
        if (c.name == clip.name) { c = std::move(clip); return; }
    clips_.push_back(std::move(clip));
}

bool Animator::HasClip(const std::string& name) const { return Find(name) != nullptr; }

const AnimationClip* Animator::Find(const std::string& name) const {
    for (auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

void Animator::Play(const std::string& clip) {
    const AnimationClip* c = Find(clip);
    if (!c) {
        Log::Error("Animator: " + name() + " has no clip \"" + clip + "\"");
        return;
    }
    current_ = clip;
    time_ = 0;
    Apply(*c, 0);
}

void Animator::Stop() { current_.clear(); }

void Animator::Sample(const std::string& clip, float t) {
    if (const AnimationClip* c = Find(clip)) Apply(*c, t);
}

void Animator::Apply(const AnimationClip& c, float t) {
    GameObject* o = gameObject();
    if (!o) return;
    // An empty track leaves its property as it is, which also keeps SampleKeys from reading a
    // missing first key.
    if (!c.position.empty()) o->localPosition = SampleKeys<Vec3Key, Vec3>(c.position, t);
    if (!c.scale.empty()) o->localScale = SampleKeys<Vec3Key, Vec3>(c.scale, t);
    if (!c.alpha.empty()) {
        const float a = SampleKeys<FloatKey, float>(c.alpha, t);
        std::function<void(GameObject*)> set = [&](GameObject* g) {
            for (auto& comp : g->components())
                if (auto* r = dynamic_cast<Renderable*>(comp.get())) r->alpha = a;
            for (auto& ch : g->children()) set(ch.get());
        };
        set(o);
    }
}

void Animator::Advance(float dt) {
    if (current_.empty()) return;
    // A copy, because an event handler may change current_ while the events are being sent.
    const std::string playing = current_;
    const AnimationClip* c = Find(playing);
    if (!c) { current_.clear(); return; }
    // Times add up in double with a small tolerance, so 60 steps of 1/60 s make a second.
    constexpr double kEps = 1e-4;
    double prev = time_;
    time_ += dt;
    auto fireBetween = [&](double from, double to) {
        for (const ClipEvent& ev : c->events) {
            if (ev.time > from + kEps && ev.time <= to + kEps) {
                if (gameObject()) gameObject()->SendMessage(ev.message);
                if (current_ != playing) return false;  // a handler stopped or changed the clip
            }
        }
        return true;
    };
    if (c->loop && c->length > 0) {
        // With length 1, time 0.9 and dt 0.3, this fires events up to 1.0, wraps to about 0.2, and
        // the call below covers the rest. A large dt goes round several times.
        while (time_ + kEps >= c->length) {
            if (!fireBetween(prev, c->length)) return;
            // The tolerance can end a round slightly early, so the remainder may be just below
            // zero.
            time_ = std::max(0.0, time_ - c->length);
            prev = 0;
        }
        if (!fireBetween(prev, time_)) return;
        Apply(*c, float(time_));
        return;
    }
    if (!fireBetween(prev, std::min<double>(time_, c->length))) return;
    if (time_ + kEps >= c->length) {
        Apply(*c, c->length);
        current_.clear();
    } else {
        Apply(*c, float(time_));
    }
}

}  // namespace eng
