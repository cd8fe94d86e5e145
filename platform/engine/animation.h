// Animation clips: keyframed local position, local scale and opacity, played by name on
// an object's Animator. Events at given times send a named message to the object.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/object.h"

namespace eng {

struct Vec3Key { float time; Vec3 value; };
struct FloatKey { float time; float value; };
struct ClipEvent { float time; std::string message; };

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<Vec3Key> position;  // local position (absolute values)
    std::vector<Vec3Key> scale;     // local scale
    std::vector<FloatKey> alpha;    // Renderable::alpha of the object and its descendants
    std::vector<ClipEvent> events;  // messages sent to the object when passed
};

class Animator : public Component {
public:
    void AddClip(AnimationClip clip);
    bool HasClip(const std::string& name) const;
    // Plays a clip from its start (stopping the running one). Unknown name: error line.
    void Play(const std::string& clip);
    // Stops playback; the object keeps its current pose.
    void Stop();
    bool IsPlaying() const { return !current_.empty(); }
    bool IsPlaying(const std::string& clip) const { return current_ == clip; }
    const std::string& current() const { return current_; }
    float clipTime() const { return float(time_); }
    // Advances by dt (the animation phase of the frame calls it through Animate).
    void Advance(float dt);
    bool IsAnimating() const override { return IsPlaying(); }
    void Animate(float dt) override { Advance(dt); }
    // Sets the pose of `clip` at time t without playing.
    void Sample(const std::string& clip, float t);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Animator>(*this); }

private:
    const AnimationClip* Find(const std::string& name) const;
    void Apply(const AnimationClip& c, float t);
    std::vector<AnimationClip> clips_;
    std::string current_;
    double time_ = 0;
};

}  // namespace eng
