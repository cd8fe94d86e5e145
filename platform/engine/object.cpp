// Scene objects, components, their tasks and message handlers.
#include "platform/engine/object.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/engine/scene.h"

namespace eng {

namespace {
// Task ids order the tasks of every component by when they started.
uint64_t g_nextTaskId = 1;
}  // namespace

// ---------------------------------------------------------------- Component

Component::~Component() = default;

const std::string& Component::name() const {
    // A detached component has no object to borrow a name from, so it returns a static string.
    // That keeps the returned reference valid after the call.
    static const std::string none = "(detached)";
    return object_ ? object_->name : none;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && !object_->pendingDestroy() && object_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // The flag changes before the scene is told, so code the scene runs in response already sees
    // the new state from enabled().
    enabled_ = on;
    if (object_ && object_->scene()) object_->scene()->ComponentEnabledChanged(this, on);
}

void Component::DestroyOwnObject(std::string_view warning) {
    Log::Warning(warning);
    if (object_ && object_->scene()) object_->scene()->Destroy(object_);
}

void Component::StartTask(const std::string& taskName, Task task) {
    if (!task.valid()) return;
    if (!object_ || object_->pendingDestroy() || !object_->activeInHierarchy() || !enabled_) {
        Log::Error("Engine: task \"" + taskName + "\" not started: " + name() + " is not active");
        return;
    }
    // This must come before the new entry is added, because StopTask cancels every entry of that
    // name. A task that restarts its own name is only marked here, and its old entry stays beside
    // the new one until its resume returns.
    StopTask(taskName);
    auto entry = std::make_unique<TaskEntry>();
    entry->name = taskName;
    entry->task = std::move(task);
    entry->id = g_nextTaskId++;
    // The pointer outlives a growing tasks_: if the first step starts more tasks, the vector moves
    // the owning pointers, not the entries.
    TaskEntry* raw = entry.get();
    tasks_.push_back(std::move(entry));
    if (object_->scene()) object_->scene()->TaskStarted(this);
    // The task asks its scene which phase it is started in (an end-of-frame wait begun in
    // the end-of-frame phase waits for the next frame's end), then runs at once up to its
    // first wait.
    raw->task.handle().promise().scene = object_->scene();
    // If the first step stops its own name, the count of 1 keeps CollectFinishedTasks from
    // destroying the running coroutine. The collection after the decrement then removes it, as it
    // does a task that finished without waiting.
    ++raw->resuming;
    raw->task.Innermost().resume();
    --raw->resuming;
    CollectFinishedTasks();
}

void Component::StopTask(const std::string& taskName) {
    for (auto& e : tasks_)
        if (e->name == taskName) e->cancelled = true;
    CollectFinishedTasks();
}

void Component::StopAllTasks() {
    for (auto& e : tasks_) e->cancelled = true;
    CollectFinishedTasks();
}

bool Component::IsTaskRunning(const std::string& taskName) const {
    // Two entries can share a name during a self-restart, so the cancelled one is skipped and the
    // search goes on to its replacement.
    for (auto& e : tasks_)
        if (e->name == taskName && !e->cancelled && !e->task.done()) return true;
    return false;
}

int Component::RunningTaskCount() const {
    int n = 0;
    for (auto& e : tasks_)
        if (!e->cancelled && !e->task.done()) ++n;
    return n;
}

void Component::CollectFinishedTasks() {
    // Entries that are on the call stack stay until their resume returns.
    std::vector<std::unique_ptr<TaskEntry>> dead;
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        TaskEntry* e = it->get();
        if ((e->cancelled || e->task.done()) && e->resuming == 0) {
            // The entry is moved out before the erase, which leaves an empty pointer in the slot,
            // so no coroutine is destroyed while the loop still holds an iterator into tasks_.
            dead.push_back(std::move(*it));
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    dead.clear();  // destroying a coroutine may stop inner tasks; done outside the walk
}

void Component::OnMessage(const std::string& msg, std::function<void()> fn) {
    // Handlers are keyed by name alone, so a later registration replaces an earlier one even if
    // its argument type differs.
    handlers_[msg] = [fn = std::move(fn)](const MessageArg&) { fn(); };
}

void Component::OnMessage(const std::string& msg, std::function<void(int)> fn) {
    handlers_[msg] = [this, msg, fn = std::move(fn)](const MessageArg& a) {
        if (auto* v = std::get_if<int>(&a)) fn(*v);
        else Log::Error("Engine: message \"" + msg + "\" to " + name() + " takes an int, got " + MessageArgTypeName(a));
    };
}

void Component::OnMessage(const std::string& msg, std::function<void(float)> fn) {
    handlers_[msg] = [this, msg, fn = std::move(fn)](const MessageArg& a) {
        if (auto* v = std::get_if<float>(&a)) fn(*v);
        else if (auto* i = std::get_if<int>(&a)) fn(float(*i));
        else Log::Error("Engine: message \"" + msg + "\" to " + name() + " takes a float, got " + MessageArgTypeName(a));
    };
}

void Component::OnMessage(const std::string& msg, std::function<void(const std::string&)> fn) {
    handlers_[msg] = [this, msg, fn = std::move(fn)](const MessageArg& a) {
        if (auto* v = std::get_if<std::string>(&a)) fn(*v);
        else Log::Error("Engine: message \"" + msg + "\" to " + name() + " takes a string, got " + MessageArgTypeName(a));
    };
}

bool Component::HandlesMessage(const std::string& msg) const { return handlers_.count(msg) != 0; }

bool Component::ReceiveMessage(const std::string& msg, const MessageArg& arg) {
    auto it = handlers_.find(msg);
    if (it == handlers_.end()) return false;
    auto fn = it->second;  // a handler may replace handlers
    fn(arg);
    // True means that a handler of this name exists. An argument of the wrong type also ends here
    // after its error line, so SendMessage does not report a missing receiver for it.
    return true;
}

const char* MessageArgTypeName(const MessageArg& arg) {
    // The cases follow the order of the alternatives in MessageArg; reordering that variant means
    // changing them too.
    switch (arg.index()) {
        case 0: return "no argument";
        case 1: return "an int";
        case 2: return "a float";
        default: return "a string";
    }
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Children first, then components (a component may still look at its children).
    children_.clear();
    components_.clear();
}

GameObject* GameObject::GetChild(int i) const {
    if (i < 0 || i >= int(children_.size())) {
        Log::Error("Engine: " + Path() + " has no child " + std::to_string(i));
        return nullptr;
    }
    return children_[size_t(i)].get();
}

int GameObject::GetSiblingIndex() const {
    // An object without a parent gets 0, the same answer as a first child.
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return int(i);
    return 0;
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    // Each pass takes one name off the front: "a/b" looks up "a", then "b" below it. Empty parts
    // are skipped, so "/a//b/" finds the same object, and an empty path returns this object. The
    // first child with a matching name is taken, with no return to a later one of the same name.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) { next = c.get(); break; }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::FindDescendant(std::string_view n) const {
    for (auto& c : children_) {
        if (c->name == n) return c.get();
        if (auto* d = c->FindDescendant(n)) return d;
    }
    return nullptr;
}

std::string GameObject::Path() const {
    // The topmost object's name is left out of its descendants' paths: for B under A under the
    // root, the result is "A/B".
    if (!parent_ || !parent_->parent_) return name;
    return parent_->Path() + "/" + name;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

GameObject* GameObject::CreateChild(std::string childName) {
    auto child = std::make_unique<GameObject>(std::move(childName));
    child->scene_ = scene_;
    child->parent_ = this;
    GameObject* raw = child.get();
    children_.push_back(std::move(child));
    return raw;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    // Moving an object under itself or a descendant would make a cycle of owners cut off from the
    // scene, so such calls do nothing.
    if (newParent == parent_ || newParent == this || (newParent && newParent->IsChildOf(this))) return;
    if (!newParent && scene_) newParent = scene_->root();
    // World values and the active state are read before the move, since all of them are computed
    // through parent_.
    const Vec3 wp = worldPosition();
    const Vec3 ws = lossyScale();
    const float wr = worldRotation();
    const bool wasActive = activeInHierarchy();
    std::unique_ptr<GameObject> self;
    if (parent_) {
        auto& sib = parent_->children_;
        for (auto it = sib.begin(); it != sib.end(); ++it)
            if (it->get() == this) { self = std::move(*it); sib.erase(it); break; }
    }
    // The scene's root ends up here, as no sibling list holds it.
    if (!self) return;  // not owned by a parent: cannot move
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    if (keepWorld) {
        // World scale is the product along the parents, so the local scale is a quotient: world 6
        // under a parent of 2 gives 3. On an axis where the parent's scale is 0, the world value
        // is used as it is instead of dividing.
        const Vec3 ps = newParent->lossyScale();
        localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
        localRotation = wr - newParent->worldRotation();
        SetWorldPosition(wp);
    }
    const bool nowActive = activeInHierarchy();
    if (scene_ && wasActive != nowActive) scene_->OnActiveChanged(this, wasActive, nowActive);
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    const bool wasActive = activeInHierarchy();
    activeSelf_ = on;
    const bool nowActive = activeInHierarchy();
    // Under an inactive parent the switch is stored but the effective state stays the same, so the
    // scene hears nothing until a change above makes a difference.
    if (scene_ && wasActive != nowActive) scene_->OnActiveChanged(this, wasActive, nowActive);
}

Affine2D GameObject::WorldMatrix() const {
    Affine2D m = LocalMatrix();
    // Each parent's matrix goes on the left, so a point passes through the object's own transform
    // first and the topmost one last. Matrix products depend on this order.
    for (const GameObject* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
    return m;
}

Vec3 GameObject::worldPosition() const {
    // localPosition is measured in the parent's space, so the parent's matrix is applied; this
    // object's own matrix would add the position twice.
    return parent_ ? parent_->WorldMatrix().Apply(localPosition) : localPosition;
}

void GameObject::SetWorldPosition(Vec3 p) {
    localPosition = parent_ ? parent_->WorldMatrix().Inverse().Apply(p) : p;
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale;
    for (const GameObject* p = parent_; p; p = p->parent_)
        s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
    return s;
}

float GameObject::worldRotation() const {
    float r = localRotation;
    // The sum is not wrapped to one turn: 270 under a parent at 180 gives 450.
    for (const GameObject* p = parent_; p; p = p->parent_) r += p->localRotation;
    return r;
}

Vec3 GameObject::TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
Vec3 GameObject::InverseTransformPoint(Vec3 world) const { return WorldMatrix().Inverse().Apply(world); }

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set and the component listed before the scene is told, so gameObject() and
    // GetComponent already work in whatever the scene calls.
    raw->object_ = this;
    components_.push_back(std::move(c));
    if (scene_) scene_->ComponentAdded(raw);
}

bool GameObject::SendMessage(const std::string& message, MessageArg arg, SendOptions options) {
    bool handled = false;
    // An inactive object or one awaiting destruction delivers nothing, which counts as having no
    // receiver and is logged the same way.
    if (!pendingDestroy_ && activeInHierarchy()) {
        // Index loop: a handler may add components.
        for (size_t i = 0; i < components_.size(); ++i)
            if (components_[i]->ReceiveMessage(message, arg)) handled = true;
    }
    if (!handled) {
        if (options == SendOptions::RequireReceiver)
            Log::Error("SendMessage " + message + " has no receiver! (" + Path() + ")");
        else
            Log::Info("Engine: message " + message + " to " + Path() + " has no receiver");
    }
    return handled;
}

}  // namespace eng
