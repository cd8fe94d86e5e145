// PostaviZadnjuSlikuIzGalerije: a thumbnail of the newest picture of the device's own
// photo gallery (the path the bridge stores under "putanja_do_zadnje_slike"). It loads
// the picture each time its object is switched on, and only while `camera_ekran` is
// visible; a missing path or file switches the thumbnail off.
#pragma once

#include "platform/engine/object.h"
#include "platform/engine/resources.h"

class PostaviZadnjuSlikuIzGalerije : public eng::Component {
public:
    eng::GameObject* slikaIzGalerije = nullptr;  // the thumbnail object
    eng::MaterialPtr finalalnaSlikaMat;          // its material
    eng::GameObject* camera_ekran = nullptr;     // the screen whose visibility decides

    void OnEnable() override;
};
