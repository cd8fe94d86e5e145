// The receiver of the device library's named callbacks.
#include "platform/device/callbacks.h"

#include "platform/base/log.h"
#include "platform/engine/engine.h"

namespace eng {

namespace {
// Created on first use, so a receiver can be installed even during static initialisation. It is
// empty until then.
DeviceCallbackReceiver& Receiver() {
    static DeviceCallbackReceiver r;
    return r;
}
}  // namespace

void SetDeviceCallbackReceiver(DeviceCallbackReceiver receiver) { Receiver() = std::move(receiver); }

bool HasDeviceCallbackReceiver() { return static_cast<bool>(Receiver()); }

// False also comes back when the receiver itself does not know the name.
bool DeliverDeviceCallback(const std::string& name, const std::string& argument) {
    if (!Receiver()) {
        Log::Error("Device: callback " + name + " (\"" + argument + "\") arrived, but nothing receives callbacks");
        return false;
    }
    Log::Info("Device: callback " + name + " \"" + argument + "\"");
    return Receiver()(name, argument);
}

void PostDeviceCallback(const std::string& name, const std::string& argument) {
    if (!Engine::Exists()) {
        Log::Error("Device: no engine to deliver callback " + name + " to; dropped");
        return;
    }
    // The strings are captured by value because the caller's may be gone by then. The receiver is
    // looked up at delivery, and its result is dropped.
    Engine::Get().Post([name, argument] { DeliverDeviceCallback(name, argument); });
}

}  // namespace eng
