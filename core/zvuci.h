// Zvuci: the UI sound player. Four audio sources (button click, shutter, effect-strip
// tick, shuffle), each played from its start only while the shared sound flag is on.
#pragma once

#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/object.h"

class Zvuci : public eng::Component {
public:
    static inline Zvuci* mZvuci = nullptr;
    // The clips of sounds 0..3, relative to the assets folder.
    static constexpr const char* putanje_zvukova[4] = {"sounds/click.wav", "sounds/shutter.wav",
                                                      "sounds/strip_tick.wav", "sounds/shuffle.wav"};

    std::vector<eng::AudioSource*> zvuci_sve;  // sources 0..3 (set up with the scene)

    ~Zvuci() override;
    void OnCreate() override;  // singleton

    void Pusti_Zvuk_0();  // any button click
    void Pusti_Zvuk_1();  // a picture is captured
    void Pusti_Zvuk_2();  // an effect-strip button
    void Pusti_Zvuk_3();  // the shuffle-effect button
    // Sound `indeks` for 0..3; any other number plays nothing.
    void Pusti_Zvuk_Po_Indeksu(int indeks);

private:
    void Pusti(int indeks);
};
