// Scene engine semantics: lifecycle order, timed tasks, messages, ray casts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/time.h"
#include "tests/support/log_expectations.h"
#include "tests/support/temp_dir.h"

namespace {

// Shared by every Recorder and Quitter in this program, which append to it in call order, so one
// vector comparison checks both which calls ran and their order. Entries outlive a test; whoever
// compares against it must clear it first.
std::vector<std::string> g_calls;

// Writes its lifecycle calls and messages to g_calls as tag plus event, so two components with
// different tags can be told apart in one list, as in "a.create" followed by "b.create".
class Recorder : public eng::Component {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {
        // The std::function signature fixes which payload the handler takes: Ping wants an int,
        // Hello takes nothing. The message test relies on this difference, so a change of either
        // signature changes what it proves.
        OnMessage("Ping", std::function<void(int)>([this](int v) { g_calls.push_back(tag_ + ".Ping" + std::to_string(v)); }));
        OnMessage("Hello", std::function<void()>([this] { g_calls.push_back(tag_ + ".Hello"); }));
    }
    void OnCreate() override { g_calls.push_back(tag_ + ".create"); }
    void OnEnable() override { g_calls.push_back(tag_ + ".enable"); }
    void OnStart() override { g_calls.push_back(tag_ + ".start"); }
    // Updates are counted instead of logged. A log entry per frame would break the exact
    // comparisons of g_calls in tests that run frames.
    void OnUpdate() override { ++updates; }
    void OnDisable() override { g_calls.push_back(tag_ + ".disable"); }
    void OnDestroy() override { g_calls.push_back(tag_ + ".destroy"); }
    void OnPause(bool p) override { g_calls.push_back(tag_ + (p ? ".pause" : ".resume")); }
    int updates = 0;

private:
    std::string tag_;
};

// The 100 by 200 screen is part of the ray cast tests: their pixel positions and pixels-per-unit
// figures are worked out from it, so changing the size means recalculating them.
eng::EngineConfig LogicOnly() {
    eng::EngineConfig c;
    c.render = false;
    c.screenWidth = 100;
    c.screenHeight = 200;
    return c;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // The engine has to stay declared above scene, because members are initialised in declaration
    // order and the reference is taken from the engine.
    eng::Engine engine{LogicOnly()};
    eng::Scene& scene = engine.scene();
};

TEST_F(EngineTest, LoadRunsEveryCreateBeforeAnyEnableInTreeOrder) {
    auto* a = scene.CreateObject("A");
    auto* b = a->CreateChild("B");
    auto* c = scene.CreateObject("C");
    a->AddComponent<Recorder>("a");
    b->AddComponent<Recorder>("b");
    c->AddComponent<Recorder>("c");
    auto* off = scene.CreateObject("Off");
    off->AddComponent<Recorder>("off");
    // Switched off before Load, so this object stays out of both the create pass and the enable
    // pass, and out of the start calls of the first frame as well.
    off->SetActive(false);
    EXPECT_TRUE(g_calls.empty()) << "no lifecycle call while the scene is assembled";
    scene.Load();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "b.create", "c.create", "a.enable", "b.enable", "c.enable"}));
    g_calls.clear();
    // Start is held back until the first frame; Load by itself ends with the enable calls.
    engine.Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start", "b.start", "c.start"}));
}

TEST_F(EngineTest, SwitchingOnAndOffCallsEnableDisableAndCreateOnlyOnce) {
    auto* o = scene.CreateObject("O");
    auto* r = o->AddComponent<Recorder>("o");
    o->SetActive(false);
    scene.Load();
    EXPECT_TRUE(g_calls.empty());
    // The calls run inside SetActive, with no frame in between. The first switch-on after Load
    // gives create and enable; the later one gives enable alone, since the component has already
    // been created.
    o->SetActive(true);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"o.create", "o.enable", "o.disable", "o.enable"}));
    engine.Frame();
    engine.Frame();
    // Two frames give two updates, so the frame that runs OnStart also runs the first OnUpdate.
    EXPECT_EQ(r->updates, 2);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "o.start"), 1);
}

TEST_F(EngineTest, ParentSwitchOffDisablesChildrenAndChildStaysOffWhenItsOwnFlagIsOff) {
    auto* p = scene.CreateObject("P");
    auto* ch = p->CreateChild("Ch");
    ch->AddComponent<Recorder>("ch");
    scene.Load();
    g_calls.clear();
    p->SetActive(false);
    EXPECT_FALSE(ch->activeInHierarchy());
    EXPECT_TRUE(ch->activeSelf());
    // The child is already off through its parent, so clearing its own flag adds no second
    // disable. It then keeps the child off when the parent returns, which leaves one entry in the
    // list.
    ch->SetActive(false);
    p->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ch.disable"}));
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrame) {
    auto* o = scene.CreateObject("O");
    o->AddComponent<Recorder>("o");
    scene.Load();
    engine.Frame();
    g_calls.clear();
    // Destroy marks the object and returns; it can still be found until the next Frame ends. Code
    // that holds the pointer must not use it after that frame.
    scene.Destroy(o);
    EXPECT_NE(scene.Find("O"), nullptr);
    engine.Frame();
    EXPECT_EQ(scene.Find("O"), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"o.disable", "o.destroy"}));
}

TEST_F(EngineTest, PauseReachesOnlyActiveComponents) {
    scene.CreateObject("A")->AddComponent<Recorder>("a");
    auto* off = scene.CreateObject("B");
    off->AddComponent<Recorder>("b");
    off->SetActive(false);
    scene.Load();
    g_calls.clear();
    engine.SetPaused(true);
    engine.SetPaused(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.pause", "a.resume"}));
}

// ---------------------------------------------------------------- tasks

class Tasker : public eng::Component {
public:
    std::vector<std::string> log;
    // The first entry is written before any wait and the second after it, so the log shows both
    // that the body starts inside StartTask and in which frame it resumes.
    eng::Task Waits(float s) {
        log.push_back("begin@" + std::to_string(eng::Time::Frame()));
        co_await eng::WaitSeconds(s);
        log.push_back("after@" + std::to_string(eng::Time::Frame()));
    }
    eng::Task Frames(int n) {
        co_await eng::WaitFrames{n};
        log.push_back("frames@" + std::to_string(eng::Time::Frame()));
    }
    eng::Task EndOfFrame() {
        co_await eng::WaitEndOfFrame{};
        log.push_back("end@" + std::to_string(eng::Time::Frame()));
    }
    eng::Task Inner() {
        co_await eng::WaitFrames{2};
        log.push_back("inner@" + std::to_string(eng::Time::Frame()));
    }
    // Waits on another task instead of on time. Inner ends in frame 2 and Outer goes on in that
    // same frame, so nesting costs no extra frame.
    eng::Task Outer() {
        co_await Inner();
        log.push_back("outer@" + std::to_string(eng::Time::Frame()));
    }
    // The tag is taken by value because the coroutine keeps its own copy across waits. A reference
    // parameter would dangle once the caller's temporary string is gone.
    eng::Task Forever(std::string tag) {
        for (;;) {
            co_await eng::WaitFrames{1};
            log.push_back(tag);
        }
    }
};

struct TaskTest : EngineTest {
    Tasker* t = nullptr;
    eng::GameObject* obj = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        obj = scene.CreateObject("T");
        t = obj->AddComponent<Tasker>();
        // Loading here makes the object active before a test calls StartTask, which refuses to
        // start a task on an inactive object.
        scene.Load();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame();
    }
};

TEST_F(TaskTest, WaitsResumeInTheRightFrame) {
    // 60 frames per second: 0.2 s is 12 frames, WaitFrames{3} is 3 frames later, the
    // end of the frame is the same frame.
    t->StartTask("s", t->Waits(0.2f));
    t->StartTask("f", t->Frames(3));
    t->StartTask("e", t->EndOfFrame());
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin@0"})) << "a task runs at once up to its first wait";
    // The frame counter starts at 0, so 13 calls run frames 0 to 12. Frame 12 is the one in which
    // the 0.2 s wait ends; with 12 calls the last entry would be missing.
    Run(13);
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin@0", "end@0", "frames@3", "after@12"}));
}

TEST_F(TaskTest, AwaitingAnotherTaskContinuesWhenItEnds) {
    t->StartTask("o", t->Outer());
    Run(4);
    EXPECT_EQ(t->log, (std::vector<std::string>{"inner@2", "outer@2"}));
    EXPECT_FALSE(t->IsTaskRunning("o"));
}

TEST_F(TaskTest, RestartByNameStopsTheRunningOne) {
    t->StartTask("x", t->Forever("first"));
    // The task begins before frame 0 and first wakes in frame 1, so two frames log "first" once.
    // The replacement begins before frame 2 and wakes in frames 3 and 4, which gives "second"
    // twice.
    Run(2);
    t->StartTask("x", t->Forever("second"));
    Run(3);
    EXPECT_EQ(t->log, (std::vector<std::string>{"first", "second", "second"}));
    EXPECT_EQ(t->RunningTaskCount(), 1);
    t->StopTask("x");
    Run(2);
    EXPECT_EQ(t->log.size(), 3u);
}

TEST_F(TaskTest, SwitchingTheObjectOffStopsEveryTaskAndInactiveObjectsCannotStartOne) {
    testsupport::ExpectError expected("Engine: task \"c\" not started: T is not active");
    t->StartTask("a", t->Forever("a"));
    t->StartTask("b", t->Waits(0.1f));
    obj->SetActive(false);
    EXPECT_EQ(t->RunningTaskCount(), 0);
    t->StartTask("c", t->Forever("c"));
    EXPECT_EQ(t->RunningTaskCount(), 0);
    obj->SetActive(true);
    // Ten frames are longer than the 0.1 s wait, which is 6 frames, so a task that had survived
    // the switch-off would have logged by now. Switching the object on again does not revive
    // stopped tasks.
    Run(10);
    EXPECT_EQ(t->log, (std::vector<std::string>{"begin@0"}));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "Engine: task \"c\" not started: T is not active"));
}

class SelfStopper : public eng::Component {
public:
    int steps = 0;
    // The stop arrives while the body is still running, and a coroutine's frame must not be freed
    // at that moment. The body therefore runs on to its co_await and is never resumed, so steps
    // stays at 1.
    eng::Task Body() {
        ++steps;
        gameObject()->SetActive(false);  // stops this very task while it runs
        co_await eng::WaitFrames{1};
        ++steps;
    }
};

TEST_F(EngineTest, ATaskThatSwitchesItsOwnObjectOffEndsSafely) {
    auto* o = scene.CreateObject("S");
    auto* s = o->AddComponent<SelfStopper>();
    scene.Load();
    // The body runs up to its first wait inside this call, so the object is already off when
    // StartTask returns.
    s->StartTask("b", s->Body());
    engine.Frame();
    engine.Frame();
    EXPECT_EQ(s->steps, 1);
    EXPECT_EQ(s->RunningTaskCount(), 0);
}

// ---------------------------------------------------------------- messages

TEST_F(EngineTest, MessagesReachHandlersAndMissingReceiversAreLogged) {
    testsupport::ExpectError expected1("Engine: message \"Ping\" to M takes an int");
    testsupport::ExpectError expected2("SendMessage Ping has no receiver!");
    auto* o = scene.CreateObject("M");
    o->AddComponent<Recorder>("m");
    auto* empty = scene.CreateObject("Empty");
    scene.Load();
    g_calls.clear();
    EXPECT_TRUE(o->SendMessage("Ping", 7));
    EXPECT_TRUE(o->SendMessage("Hello", std::string("ignored")));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"m.Ping7", "m.Hello"}));
    // With RequireReceiver a missing handler gives false and an error that names the object, here
    // "(Empty)".
    EXPECT_FALSE(empty->SendMessage("Ping", 1, eng::SendOptions::RequireReceiver));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "SendMessage Ping has no receiver! (Empty)"));
    EXPECT_FALSE(o->SendMessage("NoSuchOperation"));  // logged, nothing else happens
    // True means that a handler of that name was found, not that it ran: the string does not fit
    // the int handler, so an error is logged and g_calls keeps its two entries.
    EXPECT_TRUE(o->SendMessage("Ping", std::string("wrong type")));
    EXPECT_EQ(g_calls.size(), 2u);
}

// ---------------------------------------------------------------- cameras and rays

TEST_F(EngineTest, RayCastsGoThroughTheCameraViewportAndHitTheNearestCollider) {
    // 100 × 200 screen. A camera on the upper half with ortho size 5: the upper half's
    // centre (50, 150) looks at the camera's position.
    auto* camObj = scene.CreateObject("Cam");
    camObj->localPosition = {10, 0, -10};
    auto* cam = camObj->AddComponent<eng::Camera>();
    // The rectangle is in fractions of the screen, so this camera covers pixel rows 100 to 200.
    // That makes 100 pixels for 10 world units of height, or 10 pixels per unit.
    cam->viewport = {0, 0.5f, 1, 0.5f};
    cam->isMain = true;
    // Far is created before Near on purpose for the check: if the ray returned the first collider
    // made instead of the closest, the centre ray would report the wrong object.
    auto* far = scene.CreateObject("Far");
    far->localPosition = {10, 0, 5};
    far->AddComponent<eng::BoxCollider>(eng::Vec3{2, 2, 0});
    auto* near = scene.CreateObject("Near");
    near->localPosition = {10, 0, 1};
    near->AddComponent<eng::BoxCollider>(eng::Vec3{1, 1, 0});
    auto* behind = scene.CreateObject("Behind");
    // The camera stands at z -10 and looks towards larger z, so this box lies behind it. It is
    // wide enough to cover the centre ray and would be hit if depth were ignored.
    behind->localPosition = {10, 0, -20};
    behind->AddComponent<eng::BoxCollider>(eng::Vec3{5, 5, 0});
    scene.Load();

    EXPECT_EQ(eng::Physics::RaycastMain({50, 150}).object, near);
    // 10 pixels per unit (100 px for 10 units): 8 px right is 0.8 units, outside Near.
    EXPECT_EQ(eng::Physics::RaycastMain({58, 150}).object, far);
    // 30 pixels right of the centre is 3 units, past Far's half width of 1, so nothing is hit and
    // the object is null.
    EXPECT_EQ(eng::Physics::RaycastMain({80, 150}).object, nullptr);
    near->SetActive(false);
    EXPECT_EQ(eng::Physics::RaycastMain({50, 150}).object, far);

    // 10 pixels right of the centre and 20 above it are 1 and 2 units. Added to the camera
    // position (10, 0) they give (11, 2), and the way back must return the same pixel.
    const eng::Vec3 w = cam->ScreenToWorldPoint({60, 170, 0});
    EXPECT_FLOAT_EQ(w.x, 11.0f);
    EXPECT_FLOAT_EQ(w.y, 2.0f);
    const eng::Vec3 s = cam->WorldToScreenPoint(w);
    EXPECT_FLOAT_EQ(s.x, 60.0f);
    EXPECT_FLOAT_EQ(s.y, 170.0f);
    // Viewport coordinates are relative to the camera's own rectangle: (1, 1) is its upper right
    // corner, at 0 + 100 across and 100 + 100 up.
    const eng::Vec3 corner = cam->ViewportToScreenPoint({1, 1, 0});
    EXPECT_FLOAT_EQ(corner.x, 100.0f);
    EXPECT_FLOAT_EQ(corner.y, 200.0f);
}

// The main camera is the first active, enabled camera marked main in scene order; one
// switched off, disabled, on its way out or destroyed is passed over.
TEST_F(EngineTest, MainCameraIsTheFirstActiveOneMarkedMainInSceneOrder) {
    EXPECT_EQ(eng::Camera::Main(), nullptr);
    auto* a = scene.CreateObject("A");
    auto* b = scene.CreateObject("B");
    auto* inner = a->CreateChild("Inner");
    auto* other = b->AddComponent<eng::Camera>();  // not marked main
    auto* second = b->CreateChild("Second")->AddComponent<eng::Camera>();
    second->isMain = true;
    auto* first = inner->AddComponent<eng::Camera>();  // made last, first in scene order
    first->isMain = true;
    scene.Load();
    EXPECT_EQ(eng::Camera::Main(), first);
    a->SetActive(false);
    EXPECT_EQ(eng::Camera::Main(), second);
    a->SetActive(true);
    first->SetEnabled(false);
    EXPECT_EQ(eng::Camera::Main(), second);
    // The object still exists until the frame ends, but Main passes over it at once. With first
    // disabled and other not marked, no camera is left.
    scene.Destroy(second->gameObject());
    EXPECT_EQ(eng::Camera::Main(), nullptr);  // on its way out
    // No frame runs between setting the mark and asking, so Main has to look at the current flags
    // on every call instead of at a stored answer.
    other->isMain = true;
    EXPECT_EQ(eng::Camera::Main(), other);
    engine.Frame();  // the destroyed camera is gone
    first->SetEnabled(true);
    EXPECT_EQ(eng::Camera::Main(), first);
    scene.CreateObject("C")->AddComponent<eng::Camera>()->isMain = true;  // made last, last in scene order
    EXPECT_EQ(eng::Camera::Main(), first);
}

TEST_F(EngineTest, RotatedAndScaledCollidersUseTheirLocalBox) {
    auto* camObj = scene.CreateObject("Cam");
    camObj->localPosition = {0, 0, -10};
    camObj->AddComponent<eng::Camera>()->isMain = true;
    auto* parent = scene.CreateObject("Parent");
    // The scale doubles the child's box from 2 by 0.5 to 4 by 1, and the quarter turn then makes
    // it 1 wide and 4 tall.
    parent->localScale = {2, 2, 1};
    auto* box = parent->CreateChild("Box");
    box->localRotation = 90;
    box->AddComponent<eng::BoxCollider>(eng::Vec3{2, 0.5f, 0});  // 4 × 1 world units, turned upright
    scene.Load();
    // 20 px per unit on a 100 × 200 screen; the centre is (50, 100).
    EXPECT_EQ(eng::Physics::RaycastMain({50, 100 + 35}).object, box);  // 1.75 units up
    // The upright box reaches 0.5 units sideways and 2 units up. If the rotation were ignored both
    // results would flip: 1.75 units up would miss and 0.75 units right would hit.
    EXPECT_EQ(eng::Physics::RaycastMain({50 + 15, 100}).object, nullptr);  // 0.75 units right
}

// ---------------------------------------------------------------- input and animation

// Events that arrive together are seen one edge per frame, in order: a quick drag is a
// press frame where it began, then its moves with the finger still down, then the
// release where it ended; a key is down, then up. A move to where the finger already is
// holds nothing back.
TEST_F(EngineTest, EveryPressAndReleaseGetsAFrameOfItsOwn) {
    scene.Load();
    eng::Input::FeedPress(0, {10, 20});
    eng::Input::FeedMove(0, {12, 20});
    eng::Input::FeedRelease(0);
    eng::Input::FeedPress(0, {30, 40});
    eng::Input::FeedMove(0, {30, 40});
    eng::Input::FeedRelease(0);
    eng::Input::FeedPress(0, {50, 60});
    eng::Input::FeedKey(eng::Key::Space, true);
    eng::Input::FeedKey(eng::Key::Space, false);
    struct Seen { bool down, held, up; float x; bool space, spaceUp; };
    // Nine events fit into seven frames: the move to (30, 40) changes nothing and takes no frame,
    // and the key press shares a frame with the third finger press.
    const Seen want[] = {
        {true, true, false, 10, false, false},   // the press where it happened
        {false, true, false, 12, false, false},  // the move, the finger still down
        {false, false, true, 12, false, false},  // the release where the drag ended
        {true, true, false, 30, false, false},   // a tap that does not move
        {false, false, true, 30, false, false},
        {true, true, false, 50, true, false},    // the third press; the key waited behind it
        {false, true, false, 50, false, true},
    };
    for (const Seen& w : want) {
        // Checked before each frame, so at least one event must still be waiting for every row,
        // the last one included.
        EXPECT_TRUE(eng::Input::Pending());
        engine.Frame();
        const int frame = int(&w - want);
        EXPECT_EQ(eng::Input::PrimaryDown(), w.down) << frame;
        EXPECT_EQ(eng::Input::PrimaryHeld(), w.held) << frame;
        EXPECT_EQ(eng::Input::PrimaryUp(), w.up) << frame;
        EXPECT_EQ(eng::Input::PrimaryPosition().x, w.x) << frame;
        EXPECT_EQ(eng::Input::KeyDown(eng::Key::Space), w.space) << frame;
        EXPECT_EQ(eng::Input::KeyUp(eng::Key::Space), w.spaceUp) << frame;
    }
    EXPECT_FALSE(eng::Input::Pending());
    // With the queue empty, press and release edges last one frame and are gone, while held is a
    // state: the third press was never released, so it stays true.
    engine.Frame();
    EXPECT_FALSE(eng::Input::PrimaryDown());
    EXPECT_FALSE(eng::Input::PrimaryUp());
    EXPECT_TRUE(eng::Input::PrimaryHeld());
}

class EventCounter : public eng::Component {
public:
    EventCounter() { OnMessage("Tick", std::function<void()>([this] { ++ticks; })); }
    int ticks = 0;
};

TEST_F(EngineTest, LoopingClipFiresItsEventOncePerLoopAndMovesTheObject) {
    auto* o = scene.CreateObject("Anim");
    auto* counter = o->AddComponent<EventCounter>();
    auto* anim = o->AddComponent<eng::Animator>();
    // The event sits exactly at the clip's end, where playback wraps to the start. That is the
    // point where an event is easily lost or fired twice.
    eng::AnimationClip clip;
    clip.name = "tick";
    clip.length = 1;
    clip.loop = true;
    clip.position = {{0, {0, 0, 0}}, {1, {10, 0, 0}}};
    clip.events = {{1.0f, "Tick"}};
    anim->AddClip(clip);
    scene.Load();
    anim->Play("tick");
    // 30 frames at 60 per second are 0.5 s, halfway between the keys at x 0 and x 10. The
    // tolerance allows for rounding in the summed frame times.
    for (int i = 0; i < 30; ++i) engine.Frame();
    EXPECT_NEAR(o->localPosition.x, 5.0f, 0.01f);
    for (int i = 0; i < 150; ++i) engine.Frame();  // 3 s in all
    EXPECT_EQ(counter->ticks, 3);
    anim->Stop();
    // Another second would bring a fourth tick if the clip were still playing.
    for (int i = 0; i < 60; ++i) engine.Frame();
    EXPECT_EQ(counter->ticks, 3);
}

// Every phase of one frame, written down as it runs: what each saw of the frame number
// shows that the clock moves only after all of them.
class FramePhases : public eng::Component {
public:
    std::vector<std::string>* log = nullptr;
    eng::GameObject* doomed = nullptr;
    std::string capturePath;
    bool arm = false;     // start the timed task in this frame's update
    // Stays off for the first two frames, which only prepare the clip and the timed task, so the
    // log holds a single frame.
    bool record = false;
    FramePhases() {
        OnMessage("ClipEvent", std::function<void()>([this] { Note("animation event"); }));
    }
    void Note(const std::string& what) {
        if (record) log->push_back(what + "@" + std::to_string(eng::Time::Frame()));
    }
    // Playing from the first frame's start fixes the clip's time, which the event position in the
    // test depends on.
    void OnStart() override { gameObject()->GetComponent<eng::Animator>()->Play("clip"); }
    void OnUpdate() override {
        if (arm) StartTask("after", AfterUpdate());
        arm = false;
        if (!record) return;
        Note("update");
        StartTask("end", EndOfFrame());
        engine->CaptureScreenshot(capturePath, 1, eng::PngLevel::Stored, [this](const eng::Status& st) {
            EXPECT_TRUE(st.ok()) << st.error();
            Note("capture");
        });
        gameObject()->scene()->Destroy(doomed);
    }
    void OnLateUpdate() override { Note("late update"); }
    // Started in the second frame's update, it wakes in the third after the updates and before the
    // animation step.
    eng::Task AfterUpdate() {
        co_await eng::WaitFrames{1};
        Note("task");
    }
    eng::Task EndOfFrame() {
        co_await eng::WaitEndOfFrame{};
        Note("end of frame task");
    }
    eng::Engine* engine = nullptr;
};

class DestroyNote : public eng::Component {
public:
    FramePhases* phases = nullptr;
    void OnDestroy() override { phases->Note("destroy"); }
};

class HookNote : public eng::FrameHook {
public:
    FramePhases* phases = nullptr;
    void BeforeFrame() override { phases->Note("frame hook"); }
};

TEST(EngineFrame, OneFrameRunsItsPhasesInOrder) {
    testsupport::TempDir folder("frame");
    // Rendering is not switched off here as it is in LogicOnly, because the capture and present
    // phases need an image.
    eng::EngineConfig cfg;
    cfg.screenWidth = 16;
    cfg.screenHeight = 16;
    cfg.renderThreads = 1;
    eng::Engine engine(cfg);
    eng::Scene& scene = engine.scene();
    std::vector<std::string> log;

    eng::GameObject* o = scene.CreateObject("O");
    auto* anim = o->AddComponent<eng::Animator>();
    eng::AnimationClip clip;
    clip.name = "clip";
    clip.length = 10;
    // Placed at 2.5 steps, halfway between the ends of the second and third frames, so that
    // rounding cannot push the event into a neighbouring frame.
    clip.events.push_back({float(cfg.fixedStep * 2.5), "ClipEvent"});  // passed during the third frame
    anim->AddClip(clip);
    auto* phases = o->AddComponent<FramePhases>();
    phases->log = &log;
    phases->engine = &engine;
    phases->capturePath = folder / "frame.png";
    eng::GameObject* doomed = scene.CreateObject("Doomed");
    doomed->AddComponent<DestroyNote>()->phases = phases;
    phases->doomed = doomed;
    HookNote hook;
    hook.phases = phases;
    engine.AddFrameHook(&hook);
    engine.onPresent = [&](const eng::Image&) { phases->Note("present"); };

    engine.Frame();
    phases->arm = true;  // the task waits from the second frame's update to the third's
    engine.Frame();
    phases->record = true;
    // Read before the frame runs, because the counter has already moved on when Frame returns.
    const int64_t third = eng::Time::Frame();
    engine.Post([&] { phases->Note("posted callback"); });
    engine.Frame();
    const std::string f = "@" + std::to_string(third);
    EXPECT_EQ(log, (std::vector<std::string>{"posted callback" + f, "frame hook" + f, "update" + f, "task" + f,
                                             "animation event" + f, "late update" + f, "capture" + f,
                                             "present" + f, "end of frame task" + f, "destroy" + f}));
    EXPECT_EQ(eng::Time::Frame(), third + 1);  // the clock moved after every phase
    // The hook is a local declared after the engine and is destroyed before it, so it has to be
    // taken off while both still exist.
    engine.RemoveFrameHook(&hook);
}

class OnlyOne : public eng::Component {
public:
    static inline OnlyOne* instance = nullptr;
    // The check matters when a rejected second instance is destroyed: clearing the pointer without
    // it would drop the first one, which is still alive. Clearing it for the owner lets a later
    // test start with no instance.
    ~OnlyOne() override {
        if (instance == this) instance = nullptr;
    }
    void OnCreate() override {
        if (!TakeSingleInstance(instance, "OnlyOne: a second one destroys its own object")) return;
        created = true;
    }
    bool created = false;
};

// The first instance stays; a second one says so and takes its object with it at the end
// of the frame, without running the rest of its OnCreate.
TEST_F(EngineTest, ASecondSingleInstanceDestroysItsOwnObject) {
    auto* first = scene.CreateObject("A")->AddComponent<OnlyOne>();
    auto* second = scene.CreateObject("B")->AddComponent<OnlyOne>();
    // Empties the recent log so that the warning found below must come from this frame.
    eng::Log::ClearRecent();
    // Load is not called here; the frame itself brings both objects alive, in scene order, so A's
    // component takes the place before B's asks for it. B is removed at the end of this same
    // frame.
    engine.Frame();
    EXPECT_EQ(OnlyOne::instance, first);
    EXPECT_TRUE(first->created);
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Warning, "OnlyOne: a second one destroys its own object"));
    (void)second;  // gone with its object
    EXPECT_EQ(scene.Find("B"), nullptr);
    EXPECT_NE(scene.Find("A"), nullptr);
}

// Code that asks for the engine while none exists is a programming error: it stops at
// once with a message instead of getting an engine nobody configured.
TEST(EngineGet, WithoutAnEngineStopsWithAMessage) {
    // An engine left over from another test would make the death check meaningless, so the test
    // ends here in that case.
    ASSERT_FALSE(eng::Engine::Exists());
    // This style runs the test program again for the child process instead of continuing from a
    // plain fork, which is unreliable when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(eng::Engine::Get(), "Engine: Engine::Get\\(\\) called while no engine exists");
    eng::Engine engine{LogicOnly()};
    EXPECT_EQ(&eng::Engine::Get(), &engine);
}

}  // namespace

namespace {

class Quitter : public Recorder {
public:
    using Recorder::Recorder;
    void OnQuit() override { g_calls.push_back("quit"); }
};

// The end of the run: OnQuit, then every object goes, last top-level object first, with
// the switch-off and destroy steps of its whole subtree; a component that never came
// alive (its object was never on) gets no call.
TEST_F(EngineTest, ShutdownRunsEverySwitchOffAndDestroyStep) {
    auto* a = scene.CreateObject("A");
    a->AddComponent<Quitter>("a");
    a->CreateChild("B")->AddComponent<Recorder>("b");
    auto* c = scene.CreateObject("C");
    c->AddComponent<Recorder>("c");
    // As the last top-level object this one would be the first to go. It was never on, so it adds
    // no entry ahead of "c.disable".
    auto* off = scene.CreateObject("Off");
    off->AddComponent<Recorder>("off");
    off->SetActive(false);
    scene.Load();
    engine.Frame();
    g_calls.clear();
    // C goes before A because top-level objects are taken from the end. Within A the whole subtree
    // is switched off first and destroyed afterwards, parent before child in both passes.
    engine.Shutdown();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"quit", "c.disable", "c.destroy", "a.disable", "b.disable",
                                                 "a.destroy", "b.destroy"}));
    EXPECT_TRUE(scene.root()->children().empty());
    g_calls.clear();
    engine.Shutdown();  // once
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
