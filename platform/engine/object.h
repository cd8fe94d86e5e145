// Scene objects and components.
//
// A GameObject has a name, a parent, ordered children (child indices matter: screens
// address "child 0" and "child 1" of a button), a local transform (position, rotation
// about z in degrees, scale), an on/off switch and a list of components. The scene owns
// every object; a parent owns its children.
//
// Lifecycle of a component, in the order the engine calls it (the frame is described
// above Engine::Frame in platform/engine/engine.cpp):
//   OnCreate   once, the first time its object is active in the hierarchy
//   OnEnable   each time the object becomes active in the hierarchy (and the component
//              is enabled); when a subtree is switched on, every OnCreate of the subtree
//              runs first, then every OnEnable, both in tree order (parents before
//              children, children by index)
//   OnStart    once, before the component's first OnUpdate (at the start of the next
//              frame's update phase)
//   OnUpdate, OnLateUpdate   once per frame while active and enabled
//   OnDisable  when the object leaves the active hierarchy (tree order); its tasks stop
//   OnDestroy  when the object is destroyed (at the end of the frame of the Destroy call)
//   OnPause(bool), OnQuit    application pause/resume and quit, to active components
// While the scene is being assembled (before Scene::Load) no lifecycle call is made.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/message.h"
#include "platform/engine/task.h"

namespace eng {

class Scene;
class GameObject;

class Component {
public:
    Component() = default;
    // Copies (for Instantiate) take the settings, never the runtime state: the copy
    // belongs to no object, has no tasks and registers its own message handlers.
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component& o) {
        enabled_ = o.enabled_;
        return *this;
    }
    virtual ~Component();

    GameObject* gameObject() const { return object_; }
    // Shorthand for the object's name (for log lines).
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    // Switching a component off calls OnDisable (and stops its tasks) when its object is
    // active; switching it on again calls OnEnable.
    void SetEnabled(bool on);
    // Active: enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnQuit() {}
    // The animation phase of the frame advances, in tree order, the active components
    // that are animating when it begins (an Animator playing a clip).
    virtual bool IsAnimating() const { return false; }
    virtual void Animate(float /*dt*/) {}

    // The guard of a component that exists once in the scene, for its OnCreate: the first
    // one takes `instance`; a later one logs `warning`, destroys its own object and gets
    // false (its OnCreate then stops).
    template <class T>
    bool TakeSingleInstance(T*& instance, std::string_view warning) {
        static_assert(std::is_base_of_v<Component, T>);
        if (instance && instance != this) {
            DestroyOwnObject(warning);
            return false;
        }
        instance = static_cast<T*>(this);
        return true;
    }

    // A copy for Instantiate; components that cannot be copied return nullptr.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    // Timed tasks, by name. Starting a task on a component whose object is not active
    // logs an error and does nothing. Restarting a running name stops it first.
    void StartTask(const std::string& name, Task task);
    void StopTask(const std::string& name);
    void StopAllTasks();
    bool IsTaskRunning(const std::string& name) const;
    int RunningTaskCount() const;

    // Message handlers, registered in the constructor: OnMessage("Kliknuto_dugme",
    // [this](int n) { Kliknuto_dugme(n); }). A handler taking no argument accepts a
    // message with any argument (the argument is dropped).
    void OnMessage(const std::string& name, std::function<void()> fn);
    void OnMessage(const std::string& name, std::function<void(int)> fn);
    void OnMessage(const std::string& name, std::function<void(float)> fn);
    void OnMessage(const std::string& name, std::function<void(const std::string&)> fn);
    bool HandlesMessage(const std::string& name) const;
    // Delivers one message; false when this component has no handler of that name.
    bool ReceiveMessage(const std::string& name, const MessageArg& arg);

private:
    friend class GameObject;
    friend class Scene;
    void DestroyOwnObject(std::string_view warning);
    struct TaskEntry {
        std::string name;
        Task task;
        uint64_t id;
        bool cancelled = false;
        // Nonzero while its coroutine is on the call stack: the entry stays until that
        // resume returns, so stopping it then only marks it.
        int resuming = 0;
    };
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable did not yet
    std::vector<std::unique_ptr<TaskEntry>> tasks_;
    std::map<std::string, std::function<void(const MessageArg&)>, std::less<>> handlers_;
    void CollectFinishedTasks();
};

class GameObject {
public:
    explicit GameObject(std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    int layer = 0;  // index 0..31; cameras draw the layers of their culling mask

    Vec3 localPosition{0, 0, 0};
    float localRotation = 0;  // degrees about z, counter-clockwise
    Vec3 localScale{1, 1, 1};

    Scene* scene() const { return scene_; }
    GameObject* parent() const { return parent_; }
    int childCount() const { return int(children_.size()); }
    // Child i, or nullptr (with an error line) when there is no such child.
    GameObject* GetChild(int i) const;
    int GetSiblingIndex() const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Direct child by name, or a relative path "a/b/c"; nullptr when missing.
    GameObject* Find(std::string_view path) const;
    // First descendant (depth first, this object excluded) with that name.
    GameObject* FindDescendant(std::string_view name) const;
    // "Parent/Child/Name" from the top of the scene, for log lines.
    std::string Path() const;
    bool IsChildOf(const GameObject* ancestor) const;

    // Creates a child (appended last). Its components get their lifecycle calls when it
    // becomes active in a loaded scene.
    GameObject* CreateChild(std::string childName);
    // Moves this object under `newParent` (or to the top when null), appended last.
    // keepWorld keeps its world position and scale.
    void SetParent(GameObject* newParent, bool keepWorld = false);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    bool pendingDestroy() const { return pendingDestroy_; }

    // World transform: x and y through parents' position, rotation and scale; z adds up
    // (scaled by the parents' z scale).
    Vec3 worldPosition() const;
    void SetWorldPosition(Vec3 p);
    Vec3 lossyScale() const;
    float worldRotation() const;
    Affine2D LocalMatrix() const { return Affine2D::FromTRS(localPosition, localRotation, localScale); }
    Affine2D WorldMatrix() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_) {
            if (!includeInactive && !ch->activeSelf()) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Sends a named message to every component of this object that handles it.
    // Returns whether one did. With RequireReceiver a missing receiver is an error line.
    bool SendMessage(const std::string& message, MessageArg arg = {},
                     SendOptions options = SendOptions::DontRequireReceiver);

private:
    friend class Scene;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
};

}  // namespace eng
