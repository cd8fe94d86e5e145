// Pictures handed to the application from outside: `--open PATH` on the command line, or
// a later start on the same data folder. Both arrive as the device library's
// picture-from-another-application callback on the hub.
#pragma once

#include <string>

namespace eng {
class Engine;
}

// Delivers `path` to the hub's "IzIntentaNekeDrugeAplikacije" (logic thread only). The
// path is checked again first: it may have gone since it was handed over.
void PredajSlikuIzDrugeAplikacije(const std::string& path);

// Delivers `path` now, or, while the hub is not there yet (the start-up gate keeps the
// screens back behind its questions or a missing connection), in the first frame it is.
void PredajKadHubPostoji(eng::Engine& engine, const std::string& path);

// Queues the delivery for the engine's second frame, when every screen has started (or
// later, as PredajKadHubPostoji).
void PredajKadScenaKrene(eng::Engine& engine, const std::string& path);
