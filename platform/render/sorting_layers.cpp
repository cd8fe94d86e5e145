// Sorting layers: names defined on first use, drawn in the order they were defined.
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/renderers.h"

namespace eng {
namespace {

struct Registry {
    std::mutex mu;
    std::vector<std::string> names{"Default"};
};

Registry& Layers() {
    static Registry r;
    return r;
}

}  // namespace

int SortingLayers::Id(const std::string& name) {
    Registry& r = Layers();
    std::lock_guard<std::mutex> lock(r.mu);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == name) return int(i);
    r.names.push_back(name);
    return int(r.names.size() - 1);
}

// Ids are handed out in definition order, so a layer's id is its drawing order; an
// unknown id draws with the default layer.
int SortingLayers::Order(int id) {
    Registry& r = Layers();
    std::lock_guard<std::mutex> lock(r.mu);
    return id >= 0 && size_t(id) < r.names.size() ? id : 0;
}

}  // namespace eng
