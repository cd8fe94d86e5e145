// PostaviZadnjuSlikuIzGalerije: loads the device gallery's newest picture into the
// thumbnail each time the thumbnail's object is switched on.
#include "gallery/postavi_zadnju_sliku_iz_galerije.h"

#include <memory>

#include "platform/base/log.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"

// Nothing is kept between calls: the stored path is read afresh each time, so a newly stored one
// is picked up at the next switch-on.
void PostaviZadnjuSlikuIzGalerije::OnEnable() {
    if (!slikaIzGalerije) {
        eng::Log::Error("PostaviZadnjuSlikuIzGalerije: slikaIzGalerije is not set");
        return;
    }
    // The null test comes first, so a missing screen is logged and treated like a hidden one.
    if (!camera_ekran || !camera_ekran->activeInHierarchy()) {
        if (!camera_ekran) eng::Log::Error("PostaviZadnjuSlikuIzGalerije: camera_ekran is not set");
        slikaIzGalerije->SetActive(false);
        return;
    }
    slikaIzGalerije->localPosition = {0, 0, -1};
    slikaIzGalerije->localScale = {1, 1, 1};
    slikaIzGalerije->localRotation = 0;

    const std::string put = eng::Prefs::GetString("putanja_do_zadnje_slike", "");
    if (put.empty() || !eng::Files::FileExists(put)) {
        slikaIzGalerije->SetActive(false);
        return;
    }
    // An earlier call may have switched the thumbnail off, so it has to be switched on again here.
    slikaIzGalerije->SetActive(true);
    if (!finalalnaSlikaMat) {
        eng::Log::Error("PostaviZadnjuSlikuIzGalerije: finalalnaSlikaMat is not set");
        return;
    }
    // The material lets go of the previous picture before the new one is read, so a failed load
    // cannot leave the old one on it.
    finalalnaSlikaMat->mainTexture = nullptr;
    auto bajtovi = eng::Files::ReadAll(put);
    auto tekstura = std::make_shared<eng::Texture>(2, 2);
    // Read and decode failures end in one status; value() is reached only when the read succeeded.
    eng::Status st = bajtovi ? tekstura->LoadImage(bajtovi.value()) : eng::Fail(bajtovi.error());
    if (!st) {
        // An unreadable picture leaves no empty frame behind.
        eng::Log::Error("PostaviZadnjuSlikuIzGalerije: cannot load " + put + ": " + st.error());
        slikaIzGalerije->SetActive(false);
        return;
    }
    tekstura->name = eng::Files::FileName(put);
    finalalnaSlikaMat->mainTexture = std::move(tekstura);
}
