// The touch pattern of the settings screen and its dialogs: a press remembers the button
// it hits (a press that hits none of them keeps the remembered one), and a release acts
// only when it hits the remembered button. While the finger is down the pressed look
// (child 1) of the remembered button is shown instead of its normal look (child 0).
#pragma once

#include <initializer_list>
#include <string>

#include "platform/engine/object.h"

namespace dijalog {

// True when `pogodjen` is `dugme` or one of its children.
bool Pogadja(const eng::GameObject* pogodjen, const eng::GameObject* dugme);

// Runs the pattern for this frame. `temp_transform` is the component's remembered button;
// returns the button to act on, or nullptr. `ko` names the component in the log line of a
// release that misses the remembered button.
eng::GameObject* DugmeZaAkciju(eng::GameObject*& temp_transform, std::initializer_list<eng::GameObject*> dugmici,
                               const std::string& ko);

}  // namespace dijalog
