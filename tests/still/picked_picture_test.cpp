// The picked picture on the still-image screen's effect strip: every thumbnail in view
// shows that picture (not the live camera) through its own effect's table, and a new pick
// replaces it; the picker that makes the pick is titled in the current language.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/effect_tables.h"
#include "effects/kontrola_efekata.h"
#include "effects/slajder_za_efekte.h"
#include "effects/zive_slicice.h"
#include "localization/spisak_tekstova.h"
#include "platform/engine/renderers.h"
#include "platform/grading/grading.h"
#include "tests/still/still_scene.h"

namespace {

class PickedPicture : public still_test::StillScene {
protected:
    std::string Plain(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
        eng::Image img(400, 300);
        img.Fill(r, g, b, 255);
        const std::string path = dir / name;
        EXPECT_TRUE(eng::WritePngFile(path, img).ok());
        return path;
    }

    // Checks every thumbnail in view whose effect has no overlay: its centre is (r, g, b)
    // through that effect's own table. Returns how many were checked.
    int ExpectThumbnailsShow(uint8_t r, uint8_t g, uint8_t b) {
        eng::GameObject* traka = slikaEkran->Find("Slajder_i_kliker");
        auto* zive = traka ? traka->GetComponent<ZiveSlicice>() : nullptr;
        auto* red = traka ? traka->GetComponent<SlajderZaEfekte>()->Parent_za_dugmice : nullptr;
        auto* efekti = slika->kontrola_efekata->GetComponent<kontrolaEfekata>();
        EXPECT_TRUE(zive && red && efekti);
        if (!zive || !red || !efekti) return 0;
        int provereno = 0;
        for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k) {
            if (!zive->Vidljiva(k) || tabele_efekata::VinjetaZaEfekat(k) >= 0 || !efekti->filteri[size_t(k)]) continue;
            SCOPED_TRACE("effect index " + std::to_string(k));
            auto lut = eng::Lut3D::FromStrip(efekti->filteri[size_t(k)]->image);
            EXPECT_TRUE(lut.ok());
            if (!lut.ok()) continue;
            eng::Image ocekivano(1, 1);
            ocekivano.Fill(r, g, b, 255);
            eng::GradeImage(ocekivano, {0, 0, 1, 1}, *lut);
            const auto* sprajt = red->GetChild(k)->Find("slicica")->GetComponent<eng::SpriteRenderer>();
            EXPECT_TRUE(sprajt->sprite && sprajt->sprite->name.rfind("slicica_uzivo_", 0) == 0)
                << "the strip's own live thumbnail, not the painted sample";
            if (!sprajt->sprite) continue;
            const int c = ZiveSlicice::kStrana / 2;
            const uint8_t* p = sprajt->sprite->image.at(c, c);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], ocekivano.at(0, 0)[i], 2) << "channel " << i;
            ++provereno;
        }
        return provereno;
    }
};

TEST_F(PickedPicture, StillScreenThumbnailsShowThePickedPictureAndFollowANewPick) {
    Build();
    Choose(Plain("red.png", 200, 60, 40));
    Key(eng::Key::C);
    ASSERT_TRUE(slikaEkran->activeInHierarchy());
    Frames(2);
    EXPECT_GE(ExpectThumbnailsShow(200, 60, 40), 2);

    // Back to the crop screen, and its back opens the picker for another picture.
    Key(eng::Key::Escape);
    ASSERT_TRUE(cropEkran->activeInHierarchy());
    Key(eng::Key::Escape);
    ASSERT_TRUE(eng::AnswerPendingPicker(Plain("blue.png", 40, 90, 210)));
    Frames(3);
    ASSERT_TRUE(cropEkran->activeInHierarchy());
    Key(eng::Key::C);
    ASSERT_TRUE(slikaEkran->activeInHierarchy());
    Frames(2);
    EXPECT_GE(ExpectThumbnailsShow(40, 90, 210), 2);
}

TEST_F(PickedPicture, ThePickerIsTitledInTheCurrentLanguage) {
    Build();
    auto* spisak = engine->scene().Find("Spisak_Tekstova")->GetComponent<Spisak_Tekstova>();
    ASSERT_NE(spisak, nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"Nemacki", "Foto auswählen"}, {"Japanski", "写真を選択"}, {"Engleski", "Choose a picture"}};
    for (const auto& [jezik, naslov] : cases) {
        SCOPED_TRACE(jezik);
        spisak->Promeni_Jezik(jezik);
        ASSERT_TRUE(spisak->poslednja_primena_uspela);
        eng::Log::ClearRecent();
        MiscellaneousHelper::OdaberiSliku();
        ASSERT_TRUE(eng::PickerOpen());
        bool naslovljen = false;
        for (const auto& l : eng::Log::Recent())
            naslovljen |= l.text.find(std::string("image picker opened (title \"") + naslov + "\"") != std::string::npos;
        EXPECT_TRUE(naslovljen);
        ASSERT_TRUE(eng::AnswerPendingPicker(""));
        Frames(2);
    }
}

}  // namespace
