// Builders of the settings screen and the two rating dialogs.
#pragma once

#include "app/scene_context.h"
#include "platform/engine/object.h"

// "Settings" (off) with the entries under "Settings/SettingsEkran" (kontrolaSettings).
eng::GameObject* BuildSettingsScreen(SceneContext& ctx);
// "RateDijalog_1" and "RateDijalog_2" (both off).
void BuildRateDialogs(SceneContext& ctx);

// A Material Icons glyph as UTF-8.
std::string IconGlyph(char32_t codepoint);
