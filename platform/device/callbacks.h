// The named callbacks that the device library sends into the application: a name and one
// string argument ("IzIntentaNekeDrugeAplikacije" with the path of a picture another
// application hands over, "PutanjaZadnjeSlike", "UkljuciNoviPrelaz", …). The application
// installs one receiver; the desktop's own sources of such callbacks (a file dropped on
// the window, a path on the command line, a script) deliver through it.
#pragma once

#include <functional>
#include <string>

namespace eng {

// Returns false when it does not know the name.
using DeviceCallbackReceiver = std::function<bool(const std::string& name, const std::string& argument)>;

void SetDeviceCallbackReceiver(DeviceCallbackReceiver receiver);
bool HasDeviceCallbackReceiver();

// Delivers now; call on the logic thread between frames. False (with an error line) when
// nothing receives it.
bool DeliverDeviceCallback(const std::string& name, const std::string& argument);

// Thread-safe: delivered on the logic thread at the start of the next frame.
void PostDeviceCallback(const std::string& name, const std::string& argument);

}  // namespace eng
