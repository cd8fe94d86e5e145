// The scene: one tree of objects holding every screen, and the phases of a frame that
// the engine runs over it. The order of the phases, and why, is described once, above
// Engine::Frame (platform/engine/engine.cpp).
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

    // The frame phases, called by Engine::Frame in its order. Changing the tree during a
    // phase is allowed: objects switched on get their first OnUpdate in the next frame,
    // and objects destroyed go in the destroy phase.
    enum class TaskPhase { AfterUpdate, EndOfFrame };
    void RunStartPhase();
    void RunUpdatePhase();
    void RunTaskPhase(TaskPhase phase);
    void RunAnimationPhase(float dt);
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
    bool inEndOfFramePhase() const { return inEndOfFramePhase_; }

private:
    static void EnableComponents(const std::vector<Component*>& comps);
    static void DisableComponent(Component* c);
    void CollectActive(GameObject* obj, std::vector<Component*>& out, bool onlyActive) const;
    std::unique_ptr<GameObject> root_;
    bool loaded_ = false;
    bool inTaskPhase_ = false;
    bool inEndOfFramePhase_ = false;
    std::vector<GameObject*> toDestroy_;
    std::vector<Component*> taskOwners_;  // components that may have running tasks
};

}  // namespace eng
