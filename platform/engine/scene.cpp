// The scene tree and the lifecycle calls of its components.
#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/engine/time.h"

namespace eng {


// Owns the object tree and turns changes in it into lifecycle calls on components. A phase copies
// raw component pointers into a list, then checks each one's state again just before its call,
// because a callback may switch things off midway. Those pointers stay valid since Destroy only
// marks and queues, and RunDestroyPhase does the freeing. The created_, enableCalled_ and started_
// flags keep the order OnCreate, OnEnable, OnStart, OnUpdate. OnCreate and OnEnable wait until
// Load has set loaded_.
Scene::Scene() : root_(std::make_unique<GameObject>("")) { root_->scene_ = this; }

Scene::~Scene() {
    // Tasks may refer to other objects; end them all before the tree goes.
    ForEach([](GameObject* o) {
        for (auto& c : o->components_) c->tasks_.clear();
    });
    // Reset by hand because taskOwners_ and toDestroy_, declared after root_, would otherwise be
    // gone before the tree's destructors run.
    root_.reset();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    return (parent ? parent : root_.get())->CreateChild(std::move(name));
}

// Depth-first, parents before children. An object that fails a test ends the walk for its whole
// subtree. Ancestors of obj are not looked at, so EnableComponents asks activeInHierarchy itself.
void Scene::CollectActive(GameObject* obj, std::vector<Component*>& out, bool onlyActive) const {
    if (obj->pendingDestroy_) return;
    if (onlyActive && !obj->activeSelf_) return;
    for (auto& c : obj->components_) out.push_back(c.get());
    for (auto& ch : obj->children_) CollectActive(ch.get(), out, onlyActive);
}

void Scene::ForEach(const std::function<void(GameObject*)>& fn) const {
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
        fn(o);
        // The size is read again at each step and no iterator is held, so fn may append children;
        // they are visited too.
        for (size_t i = 0; i < o->children_.size(); ++i) walk(o->children_[i].get());
    };
    for (size_t i = 0; i < root_->children_.size(); ++i) walk(root_->children_[i].get());
}

void Scene::Load() {
    if (loaded_) return;
    // Set before the call, since OnActiveChanged does nothing while it is false.
    loaded_ = true;
    OnActiveChanged(root_.get(), false, true);
}

void Scene::EnableComponents(const std::vector<Component*>& comps) {
    // Every OnCreate of the subtree first, then every OnEnable (tree order). A call may
    // switch objects off again; each step re-checks.
    for (Component* c : comps) {
        if (c->created_ || !c->gameObject()->activeInHierarchy() || c->gameObject()->pendingDestroy()) continue;
        // Set before the call so that an OnCreate which toggles its own object cannot cause a
        // second one.
        c->created_ = true;
        c->OnCreate();
    }
    for (Component* c : comps) {
        // A disabled component has had its OnCreate by now but gets no OnEnable until it is
        // enabled.
        if (c->enableCalled_ || !c->enabled() || !c->created_) continue;
        if (!c->gameObject()->activeInHierarchy() || c->gameObject()->pendingDestroy()) continue;
        c->enableCalled_ = true;
        c->OnEnable();
    }
}

void Scene::DisableComponent(Component* c) {
    if (!c->enableCalled_) return;
    // Cleared first, so an OnDisable that leads back here finds nothing left to do.
    c->enableCalled_ = false;
    c->StopAllTasks();
    c->OnDisable();
}

void Scene::OnActiveChanged(GameObject* obj, bool /*wasActive*/, bool nowActive) {
    if (!loaded_) return;
    std::vector<Component*> comps;
    if (nowActive) {
        CollectActive(obj, comps, true);
        EnableComponents(comps);
    } else {
        // Inactive objects are included because obj's own flag may already be off;
        // DisableComponent passes over components that had no OnEnable.
        CollectActive(obj, comps, false);
        for (Component* c : comps) DisableComponent(c);
    }
}

void Scene::ComponentAdded(Component* c) {
    if (!loaded_) return;
    GameObject* o = c->gameObject();
    // A component added to an inactive object is picked up when that object is switched on.
    if (o->pendingDestroy() || !o->activeInHierarchy()) return;
    EnableComponents({c});
}

void Scene::ComponentEnabledChanged(Component* c, bool on) {
    if (!loaded_) return;
    GameObject* o = c->gameObject();
    if (o->pendingDestroy() || !o->activeInHierarchy()) return;
    if (on) EnableComponents({c});
    else DisableComponent(c);
}

void Scene::TaskStarted(Component* c) {
    if (std::find(taskOwners_.begin(), taskOwners_.end(), c) == taskOwners_.end()) taskOwners_.push_back(c);
}

void Scene::RunStartPhase() {
    std::vector<Component*> comps;
    CollectActive(root_.get(), comps, true);
    for (Component* c : comps) {
        // The list also holds disabled components of active objects, so one that an earlier
        // OnStart enables can still start in this pass. Objects created or switched on meanwhile
        // are not in the list and wait for the next.
        if (c->started_ || !c->enableCalled_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->OnStart();
    }
}

void Scene::RunUpdatePhase() {
    std::vector<Component*> comps;
    CollectActive(root_.get(), comps, true);
    for (Component* c : comps)
        if (c->started_ && c->enableCalled_ && c->isActiveAndEnabled()) c->OnUpdate();
}

void Scene::RunLateUpdatePhase() {
    std::vector<Component*> comps;
    CollectActive(root_.get(), comps, true);
    for (Component* c : comps)
        if (c->started_ && c->enableCalled_ && c->isActiveAndEnabled()) c->OnLateUpdate();
}

namespace {
bool WaitOver(Task::promise_type& p, bool endOfFrame) {
    const int64_t frame = Time::Frame();
    // Absorbs rounding in the summed clock: ten steps of 0.1 add up to 0.9999999999999999, which
    // must still end a wait of 1 second.
    constexpr double kEps = 1e-6;
    switch (p.wait) {
        case WaitKind::None: return !endOfFrame;
        // The frame test makes even a wait of 0 seconds last until the next frame.
        case WaitKind::Seconds: return !endOfFrame && frame > p.suspendFrame && Time::Seconds() + kEps >= p.resumeAt;
        case WaitKind::Realtime: return !endOfFrame && frame > p.suspendFrame && Time::Realtime() + kEps >= p.resumeAt;
        // WaitFrames of 3 begun in frame 10 has resumeFrame 13.
        case WaitKind::Frames: return !endOfFrame && frame >= p.resumeFrame;
        case WaitKind::EndOfFrame: return endOfFrame && frame >= p.resumeFrame;
        case WaitKind::Until: return !endOfFrame && frame > p.suspendFrame && p.until && p.until();
        // The outer task is continued by the inner one's final suspend, not by the scheduler.
        case WaitKind::Inner: return false;
    }
    return false;
}
}  // namespace

void Scene::RunTaskPhase(TaskPhase phase) {
    const bool endOfFrame = phase == TaskPhase::EndOfFrame;
    inTaskPhase_ = true;
    inEndOfFramePhase_ = endOfFrame;
    // Tasks in start order, per owner in the order owners first started a task. Only
    // the tasks that existed when the phase began are looked at.
    struct Ref { Component* owner; uint64_t id; };
    // Ids are kept, not entry pointers, because a resumed task may stop others and so remove their
    // entries; each id is looked up again before use.
    std::vector<Ref> refs;
    for (Component* c : taskOwners_)
        for (auto& e : c->tasks_) refs.push_back({c, e->id});
    std::sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) { return a.id < b.id; });
    for (const Ref& r : refs) {
        Component* c = r.owner;
        Component::TaskEntry* entry = nullptr;
        for (auto& e : c->tasks_)
            if (e->id == r.id) { entry = e.get(); break; }
        if (!entry || entry->cancelled || entry->task.done()) continue;
        // Such a task keeps its wait and is looked at again in a later phase.
        if (!c->isActiveAndEnabled()) continue;
        Task::Handle h = entry->task.Innermost();
        if (!h || !WaitOver(h.promise(), endOfFrame)) continue;
        h.promise().wait = WaitKind::None;
        // Marks the coroutine as running for code reached from it. Destroying a coroutine that is
        // not suspended is undefined behaviour, and entry is used again after resume returns.
        ++entry->resuming;
        h.resume();
        --entry->resuming;
        c->CollectFinishedTasks();
    }
    // Forget owners without tasks.
    taskOwners_.erase(std::remove_if(taskOwners_.begin(), taskOwners_.end(),
                                     [](Component* c) { return c->tasks_.empty(); }),
                      taskOwners_.end());
    inEndOfFramePhase_ = false;
    inTaskPhase_ = false;
}

void Scene::RunAnimationPhase(float dt) {
    std::vector<Component*> comps;
    CollectActive(root_.get(), comps, true);
    // Those animating when the phase begins; one that an event starts moves from the next
    // frame on, and one switched off by an earlier one's event stays where it is.
    std::vector<Component*> animating;
    for (Component* c : comps)
        if (c->enabled() && c->IsAnimating()) animating.push_back(c);
    // IsAnimating is not asked again, only whether the component is still switched on.
    for (Component* c : animating)
        if (c->isActiveAndEnabled()) c->Animate(dt);
}

// Null, the root and objects already marked are ignored. Dropping queued descendants matters
// because freeing obj frees them too: after Destroy of a button and then of its panel, only the
// panel may stay queued.
void Scene::Destroy(GameObject* obj) {
    if (!obj || obj == root_.get() || obj->pendingDestroy_) return;
    // The subtree goes with its root; drop queued descendants.
    toDestroy_.erase(std::remove_if(toDestroy_.begin(), toDestroy_.end(),
                                    [obj](GameObject* o) { return o->IsChildOf(obj); }),
                     toDestroy_.end());
    std::function<void(GameObject*)> mark = [&](GameObject* o) {
        o->pendingDestroy_ = true;
        for (auto& c : o->children_) mark(c.get());
    };
    mark(obj);
    toDestroy_.push_back(obj);
}

void Scene::RunDestroyPhase() {
    // OnDisable and OnDestroy may destroy further objects. These land in the emptied toDestroy_
    // and form the next batch.
    while (!toDestroy_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(toDestroy_);
        for (GameObject* obj : batch) {
            std::vector<Component*> comps;
            // CollectActive cannot serve here, as it stops at objects marked pendingDestroy_.
            std::function<void(GameObject*)> collect = [&](GameObject* o) {
                for (auto& c : o->components_) comps.push_back(c.get());
                for (auto& ch : o->children_) collect(ch.get());
            };
            collect(obj);
            // The whole subtree gets OnDisable before the first OnDestroy, so no OnDestroy runs
            // while a sibling component is still enabled.
            for (Component* c : comps) DisableComponent(c);
            for (Component* c : comps) {
                // DisableComponent returns early for a component without OnEnable, so its tasks
                // are stopped here.
                c->StopAllTasks();
                if (c->created_) c->OnDestroy();
            }
            // The list holds raw pointers, which would dangle once the object is erased below.
            for (Component* c : comps)
                taskOwners_.erase(std::remove(taskOwners_.begin(), taskOwners_.end(), c), taskOwners_.end());
            GameObject* parent = obj->parent_;
            if (!parent) continue;
            auto& sib = parent->children_;
            for (auto it = sib.begin(); it != sib.end(); ++it)
                if (it->get() == obj) { sib.erase(it); break; }
        }
    }
}

void Scene::BroadcastPause(bool paused) {
    std::vector<Component*> comps;
    CollectActive(root_.get(), comps, true);
    for (Component* c : comps)
        if (c->enableCalled_ && c->isActiveAndEnabled()) c->OnPause(paused);
}

void Scene::BroadcastQuit() {
    std::vector<Component*> comps;
    CollectActive(root_.get(), comps, true);
    for (Component* c : comps)
        if (c->enableCalled_ && c->isActiveAndEnabled()) c->OnQuit();
}

void Scene::DestroyAll() {
    const auto& top = root_->children_;
    // Destroy leaves children_ untouched, so the indices stay valid; with three objects the queue
    // becomes 2, 1, 0.
    for (size_t i = top.size(); i-- > 0;) Destroy(top[i].get());
    RunDestroyPhase();
}

GameObject* Scene::Find(std::string_view path) const { return root_->Find(path); }

// Objects already marked for destruction are still found until the destroy phase removes them.
std::vector<GameObject*> Scene::FindAllByName(std::string_view name) const {
    std::vector<GameObject*> out;
    ForEach([&](GameObject* o) {
        if (o->name == name) out.push_back(o);
    });
    return out;
}

GameObject* Scene::Instantiate(const GameObject* original, GameObject* parent) {
    if (!original) return nullptr;
    if (!parent) parent = root_.get();
    std::function<GameObject*(const GameObject*, GameObject*)> copy = [&](const GameObject* src, GameObject* dstParent) {
        GameObject* o = dstParent->CreateChild(src->name);
        o->activeSelf_ = false;  // no lifecycle calls until the copy is complete
        o->layer = src->layer;
        o->localPosition = src->localPosition;
        o->localRotation = src->localRotation;
        o->localScale = src->localScale;
        for (auto& c : src->components_) {
            auto cl = c->Clone();
            // A component whose Clone gives null is left out of the copy.
            if (!cl) continue;
            cl->enabled_ = c->enabled_;
            cl->object_ = o;
            o->components_.push_back(std::move(cl));
        }
        for (auto& ch : src->children_) {
            GameObject* cc = copy(ch.get(), o);
            // Written to the field directly, so no lifecycle call results while the top of the
            // copy is still off.
            cc->activeSelf_ = ch->activeSelf_;
        }
        return o;
    };
    GameObject* top = copy(original, parent);
    // Last step, once components and children are in place; a copy of an inactive original stays
    // off.
    top->SetActive(original->activeSelf_);
    return top;
}

}  // namespace eng
