// The scene: one tree of objects holding every screen, and the frame that drives it.
//
// Scene::Frame runs the phases of one frame in this fixed order:
//   1. deliver queued platform callbacks (device answers, permission results, picker
//      results), then latch this frame's input
//   2. OnStart of every active component that has not started yet (tree order)
//   3. OnUpdate of every active component (tree order)
//   4. timed tasks whose wait is over (WaitSeconds, WaitRealtime, WaitFrames,
//      WaitUntil), in the order they were started; a task started here first resumes
//      in a later frame
//   5. animation clips advance (and fire their events)
//   6. OnLateUpdate
//   7. render (cameras in depth order) and serve screen captures
//   8. tasks waiting for the end of the frame
//   9. destroy the objects marked by Destroy this frame (OnDisable, OnDestroy)
//  10. advance the clock
// Changing the tree during a phase is allowed: objects switched on during a phase get
// their first OnUpdate in the next frame; destroyed objects go at phase 9, because
// processing that destroys something beforehand may expect it in the same frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace eng {

class Scene {
public:
    Scene();
    ~Scene();

    // The invisible, always active root; top-level objects are its children.
    GameObject* root() const { return root_.get(); }
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);

    // Runs OnCreate, then OnEnable, for every active component (tree order). Before
    // Load no lifecycle call is made, so assembling the scene has no side effects.
    void Load();
    bool loaded() const { return loaded_; }

    // Marks an object (and its subtree) for destruction at the end of the frame; from
    // now on its components get no further calls except OnDisable and OnDestroy.
    void Destroy(GameObject* obj);
    // A copy of `original` (its transform, active flag, copyable components and
    // children), placed under `parent`.
    GameObject* Instantiate(const GameObject* original, GameObject* parent);

    // Path from the top ("Screen/Panel/Button"); nullptr when missing.
    GameObject* Find(std::string_view path) const;
    // Every object with that name (active or not), in tree order.
    std::vector<GameObject*> FindAllByName(std::string_view name) const;
    // Walks the whole tree in order (parents before children).
    void ForEach(const std::function<void(GameObject*)>& fn) const;

    // The frame phases; see the file comment. The engine calls these.
    void RunStartPhase();
    void RunUpdatePhase();
    void RunTaskPhase(bool endOfFrame);
    void RunLateUpdatePhase();
    void RunDestroyPhase();
    void BroadcastPause(bool paused);
    void BroadcastQuit();
    // The end of the run: every object goes, last top-level object first, with the
    // same OnDisable and OnDestroy calls as Destroy.
    void DestroyAll();

    // Internal: activation changes and task scheduling.
    void OnActiveChanged(GameObject* obj, bool wasActive, bool nowActive);
    void ComponentAdded(Component* c);
    void ComponentEnabledChanged(Component* c, bool on);
    void TaskStarted(Component* c);
    bool inTaskPhase() const { return inTaskPhase_; }

private:
    static void EnableComponents(const std::vector<Component*>& comps);
    static void DisableComponent(Component* c);
    void CollectActive(GameObject* obj, std::vector<Component*>& out, bool onlyActive) const;
    std::unique_ptr<GameObject> root_;
    bool loaded_ = false;
    bool inTaskPhase_ = false;
    std::vector<GameObject*> toDestroy_;
    std::vector<Component*> taskOwners_;  // components that may have running tasks
};

}  // namespace eng
