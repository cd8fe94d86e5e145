// The in-app gallery on the real gallery screen: listing rules, the fit table, entry
// (first show, save, hidden camera screen, title), paging with wrap and the page turn,
// broken and deleted pictures, back/home/back key, resume, and sharing through the menu.
#include "share/meni_za_deljenje.h"
#include "tests/gallery/gallery_scene.h"

#include <algorithm>

#include "share/kontrola_share_menija.h"
#include "tests/support/log_expectations.h"

namespace {

// `rfind(pocetak, 0)` can match at position 0 alone, so this is a prefix test: a line that goes on
// after the given text, say with a reason after the path, still counts. Lines of another level are
// skipped even when their text fits.
bool ImaGresku(const std::string& pocetak) {
    for (const auto& l : eng::Log::Recent())
        if (l.level == eng::LogLevel::Error && l.text.rfind(pocetak, 0) == 0) return true;
    return false;
}

// Index of the first recent log line equal to `t`, −1 when there is none.
int PrviRed(const std::string& t) {
    // One snapshot serves the whole search, so the returned index can be compared with others as
    // long as nothing is logged between the calls.
    const auto r = eng::Log::Recent();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].text == t) return int(i);
    return -1;
}

// Compares component by component with an absolute tolerance of 0.001, because scales and
// positions come out of float arithmetic and an exact comparison could fail on rounding.
void OcekujBlizu(eng::Vec3 a, eng::Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

}  // namespace

// ------------------------------------------------------------------ listing

TEST_F(GalleryScene, ListsFilesContainingPhoto0InNameOrder) {
    testsupport::ExpectError expected("xPhoto0.txt: Image: not a PNG or JPEG file");
    // The second picture is written before the first, so a list in creation order would start with
    // `b`; the expected {a, b, x} needs sorting by name. The widths 8 and 9 let ShownWidth() tell
    // which of the two is on display.
    const std::string b = Slika("Photo0240101000002.png", 8);
    const std::string a = Slika("Photo0240101000001.png", 9);
    Slika("Photo1240101000003.png", 10);  // a capture's temporary file
    Fajl("notes.txt", "x");
    Fajl("photo0lower.png", "x");  // the comparison is case-sensitive
    // The mark may stand anywhere in the name and the extension does not matter, so this text file
    // is listed. Lowercase 'x' sorts after 'P', which makes it the last entry, index 2, and the
    // first one tried on entry.
    const std::string x = Fajl("xPhoto0.txt", "not a picture");
    // Both the directory and the picture inside it carry the mark. Neither may appear in the list,
    // which shows that directories are not entries and that the listing does not descend into
    // them.
    std::filesystem::create_directories(folder + "/Photo0dir");
    eng::Image img(4, 4);
    ASSERT_TRUE(eng::WritePngFile(folder + "/Photo0dir/Photo0240101000004.png", img));
    Build();
    Otvori();
    EXPECT_EQ(k->fajlovi_, (std::vector<std::string>{a, b, x}));
    EXPECT_EQ(k->trenutni_r_b_slike, 1);  // the newest entry is no picture: passed over
    EXPECT_EQ(ShownWidth(), 8);
}

// The mark is looked for in file names only, and links are not listed: one could lead
// out of the picture folder.
TEST_F(GalleryScene, ListingLooksAtNamesOnlyAndFollowsNoLinks) {
    // The data folder's own name holds the mark, so every full path below it does too. A match
    // against the path instead of the file name would also list notes.txt and IMG_0001.png.
    const std::string podaci = (dir / "Photo0 data").string();
    eng::Files::SetPersistentDataPath(podaci);
    // Slika and Fajl write to `folder`, so it has to follow the new data path; otherwise the
    // pictures would land in the folder made by Pripremi, which the gallery no longer reads.
    folder = podaci + "/Velmora";
    std::filesystem::create_directories(folder);
    const std::string slika = Slika("Photo0240101000001.png", 8);
    Fajl("notes.txt", "x");
    Fajl("IMG_0001.png", "x");
    eng::Image spolja(30, 30);
    ASSERT_TRUE(eng::WritePngFile((dir / "outside.png").string(), spolja));
    // Two links with matching names, one leading out of the folder and one to a picture already
    // listed. Both sort after the real file, so following either would lengthen the list, and the
    // outside picture would be recognised by its width of 30.
    std::filesystem::create_symlink(dir / "outside.png", folder + "/Photo0240101000002.png");
    std::filesystem::create_symlink(slika, folder + "/Photo0240101000003.png");
    Build();
    Otvori();
    EXPECT_EQ(k->fajlovi_, std::vector<std::string>{slika});
    EXPECT_EQ(ShownWidth(), 8);
}

TEST_F(GalleryScene, MissingFolderIsCreatedAndTheListKept) {
    Slika("Photo0240101000001.png", 8);
    Slika("Photo0240101000002.png", 9);
    Build();
    Otvori();
    ASSERT_EQ(k->fajlovi_.size(), 2u);
    // The gallery is left before the folder goes, so the next Otvori is a new entry that has to
    // cope with a missing folder.
    k->IskljuciGaleriju();
    std::filesystem::remove_all(folder);
    Otvori();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The two paths come from the first entry's listing; their files are gone. An entry that finds
    // no folder creates it and leaves the list as it was, instead of emptying it.
    EXPECT_EQ(k->fajlovi_.size(), 2u);
}

// ------------------------------------------------------------------ fitting

TEST(GalleryFit, TableRowsAndBoundaries) {
    struct Red {
        float r;
        AspecRatio klasa;
        float sx, sy, y;
    };
    // At 1.8 and below the aspect class picks the row: the same r = 1.8 gives three different
    // fits. Above 1.8 the class stays _9_16 and r alone decides. Pairs such as 1.81 and 1.99, or
    // 2.06 and 2.138, probe one range near both ends.
    const Red redovi[] = {
        {1.8f, AspecRatio::_9_16, 5.65f, 5.65f, 1.48f},  // exactly 1.8: the class rows
        {1.8f, AspecRatio::_9_15, 6, 6, 1.295f},
        {1.8f, AspecRatio::_10_16, 6.25f, 6.25f, 1.17f},
        {1.5f, AspecRatio::_10_15, 6.25f, 6.25f, 1.17f},
        {1.33f, AspecRatio::_3_4, 6.25f, 6.25f, 1.17f},
        {1.81f, AspecRatio::_9_16, 5, 4.99f, 1.805f},
        {1.99f, AspecRatio::_9_16, 5, 4.99f, 1.805f},
        {2.0f, AspecRatio::_9_16, 5, 5, 1.26f},  // exactly 2.0: the 2.0 ≤ r ≤ 2.056 row
        {2.056f, AspecRatio::_9_16, 5, 5, 1.26f},
        {2.06f, AspecRatio::_9_16, 4.74f, 4.74f, 1.39f},
        {2.138f, AspecRatio::_9_16, 4.74f, 4.74f, 1.39f},
        {2.16f, AspecRatio::_9_16, 4.62f, 4.62f, 1.449f},
        {2.2f, AspecRatio::_9_16, 4.51f, 4.51f, 1.515f},
        {2.278f, AspecRatio::_9_16, 4.51f, 4.51f, 1.515f},
        {2.3f, AspecRatio::_9_16, 4.29f, 4.29f, 1.62f},
    };
    for (const Red& red : redovi) {
        // Names the row in a failure message, since all rows share the same three checks.
        SCOPED_TRACE(testing::Message() << "r = " << red.r << ", class " << int(red.klasa));
        const auto u = kontrolaGalerije::UklapanjeZaEkran(red.r, red.klasa);
        EXPECT_FLOAT_EQ(u.sx, red.sx);
        EXPECT_FLOAT_EQ(u.sy, red.sy);
        EXPECT_FLOAT_EQ(u.y, red.y);
    }
}

TEST_F(GalleryScene, ShownPictureIsFittedWithTheScaleFactor) {
    struct Ekran {
        int w, h;
        float sx, sy, y;
    };
    // 2160 / 1080 is 2.0 and 1944 / 1080 is 1.8, two boundary values of the fit table, here
    // reached through a real screen size.
    for (const Ekran e : {Ekran{1080, 2160, 5, 5, 1.26f}, Ekran{1080, 1944, 5.65f, 5.65f, 1.48f}}) {
        SCOPED_TRACE(testing::Message() << e.w << " x " << e.h);
        // Has to come before Slika: it replaces the temporary folder, and a picture written
        // earlier would be deleted with the old one.
        Pripremi(e.w, e.h);
        Slika("Photo0240101000001.png", 8);
        Build();
        // Set after Pripremi, which restores the initial settings, and before Otvori, where the
        // picture is fitted.
        Podesavanja::skala_slike_koef = {2, 0.5f, 1};
        Otvori(Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share);
        // The factor multiplies the table's scale per axis: for the first screen 2 × 5 = 10 and
        // 0.5 × 5 = 2.5, for the second 11.3 and 2.825. Depth stays 0.1, and the position takes
        // the table's y without the factor.
        OcekujBlizu(k->Slika_Sve->localScale, {2 * e.sx, 0.5f * e.sy, 0.1f});
        OcekujBlizu(k->Slika_Sve->localPosition, {0, e.y, 0});
    }
}

// ------------------------------------------------------------------ entry

TEST_F(GalleryScene, EntryShowsAndSavesTheNewestAndHidesTheCameraScreen) {
    Slika("Photo0240101000001.png", 8);
    Slika("Photo0240101000002.png", 9);
    const std::string najnovija = Slika("Photo0240101000003.png", 10);
    Build();
    // The counter is shared by the whole process and may already hold calls from earlier tests, so
    // only its growth is checked.
    const int unloads = eng::Resources::UnloadCalls();
    ASSERT_TRUE(kamera->activeSelf());
    // Otvori is not used here because it runs 0.3 s at once, which would hide the separate stages:
    // the work done inside SetActive, the first show a frame later, and the save after that.
    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share;
    galerija->SetActive(true);
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::ShareGalerija);
    EXPECT_GT(eng::Resources::UnloadCalls(), unloads);
    EXPECT_FALSE(eng::Log::Contains("Prikazuje : " + najnovija));  // shown after the frame's end

    Frames(1);
    EXPECT_EQ(k->trenutni_r_b_slike, 2);
    EXPECT_EQ(ShownWidth(), 10);
    EXPECT_TRUE(k->Parent_slike_za_rezoluciju_10_16_i_uze->activeSelf());
    EXPECT_EQ(AlbumCount(), 0u);  // the save waits 0.1 s + 0.1 s
    // Goes past the 0.2 s of waiting, so the save must have happened by the next line.
    Run(0.25);
    EXPECT_EQ(AlbumCount(), 1u);
    EXPECT_TRUE(std::filesystem::exists(album + "/Photo0240101000003.png"));
    EXPECT_TRUE(eng::Prefs::HasKey("putanja_do_zadnje_slike"));
    // The gallery button's thumbnail is the picture just shown and handed to the album.
    EXPECT_EQ(eng::Files::FileName(eng::Prefs::GetString("putanja_do_zadnje_slike")), "Photo0240101000003.png");
    // Only the picture on display is decoded.
    EXPECT_EQ(eng::Log::Count("Postoji fajl kontrola galerije -> cita fajl"), 1);

    // PrviRed gives −1 for a missing line. With `a` at least 0 and each index greater than the one
    // before, the chain a < b < c < d also proves that all four lines were logged.
    const int a = PrviRed("OnEnableKontrolaGalerije"), b = PrviRed("-------sacekao je jedan frejm kontrola galerije"),
              c = PrviRed("Prikazuje : " + najnovija), d = PrviRed("Zapamti sliku");
    EXPECT_GE(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);

    // Entering twice on the same picture leaves one copy in the album.
    k->IskljuciGaleriju();
    // This runs long enough for the second entry's save as well, so the unchanged count means the
    // copy was not duplicated, not that the save was still waiting.
    Otvori();
    EXPECT_EQ(AlbumCount(), 1u);
}

TEST_F(GalleryScene, EmptyFolderShowsSavesAndSharesNothing) {
    Build();
    Otvori();
    Frames(2);
    EXPECT_TRUE(k->fajlovi_.empty());
    EXPECT_FALSE(k->Parent_slike_za_rezoluciju_10_16_i_uze->activeSelf());
    Tap(k->dugme_sledeca_slika);
    Tap(k->dugme_prethodna_slika);
    EXPECT_FALSE(k->animacija_ukljucena);
    // Called directly, without the menu, to show that the method itself writes no request when
    // there is no picture.
    k->Shareuj_Sliku("default_share");
    EXPECT_TRUE(ShareLines().empty());
    EXPECT_EQ(AlbumCount(), 0u);
}

TEST_F(GalleryScene, TitleSlidesAfterACaptureAndRestsOtherwise) {
    Slika("Photo0240101000001.png", 8);
    Build();
    eng::GameObject* naslovi = engine->scene().Find("AnimacijeNaslova");
    struct Slucaj {
        Prelazi_Iz_Ekrana_U_Ekran prelaz;
        const char* izlazni;  // the title that slides out, or nullptr
    };
    for (const Slucaj s : {Slucaj{Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share, "NaslovCamera"},
                           Slucaj{Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_share, "NaslovPhoto"},
                           Slucaj{Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru, nullptr}}) {
        SCOPED_TRACE(int(s.prelaz));
        Podesavanja::trenutni_prelaz = s.prelaz;
        galerija->SetActive(true);
        // After a capture the gallery's own title stays hidden while the animator's titles slide:
        // the previous screen's title leaves and NaslovGallery comes in from the right. The third
        // transition skips this block, so its resting title is checked before any frame has run.
        if (s.izlazni) {
            EXPECT_FALSE(k->Za_Animaciju_Naslova->activeSelf());
            EXPECT_TRUE(naslovi->Find(s.izlazni)->activeSelf());
            EXPECT_TRUE(naslovi->Find("NaslovGallery")->activeSelf());
            EXPECT_TRUE(naslovi->Find("NaslovGallery")->GetComponent<eng::Animator>()->IsPlaying("naslov_s_desna"));
            // The slide is still on after 0.8 s and over after another 0.05 s, which pins its
            // length between the two.
            Run(0.8);
            EXPECT_FALSE(k->Za_Animaciju_Naslova->activeSelf());
            Run(0.05);
        }
        EXPECT_TRUE(k->Za_Animaciju_Naslova->activeSelf());
        for (auto& n : naslovi->children()) EXPECT_FALSE(n->activeSelf()) << n->name;
        // Leaves the gallery so that the next round's SetActive(true) is a real entry that handles
        // its own transition.
        k->IskljuciGaleriju();
    }
}

// ------------------------------------------------------------------ paging

TEST_F(GalleryScene, PagingWrapsBothWaysWithASlidingTurn) {
    Slika("Photo0240101000001.png", 8);
    Slika("Photo0240101000002.png", 9);
    Slika("Photo0240101000003.png", 10);
    Build();
    Otvori();
    ASSERT_EQ(ShownWidth(), 10);
    const eng::Vec3 odmor = k->Slika_Sve->localPosition;

    Tap(k->dugme_sledeca_slika);  // from the last to the first
    // The index moves at the tap, not at the end of the turn: from 2 forward wraps to 0 while the
    // old picture is still sliding out.
    EXPECT_EQ(k->trenutni_r_b_slike, 0);
    EXPECT_TRUE(k->animacija_ukljucena);
    Run(0.4);
    EXPECT_LT(k->Slika_Sve->localPosition.x, -0.5f);  // slides out to the left
    EXPECT_GT(k->Slika_Sve_pom->localPosition.x, 0.5f);  // comes in from the right
    EXPECT_LT(k->Slika_Sve_pom->localPosition.x, 10.0f);
    Tap(k->dugme_prethodna_slika);  // buttons wait for the turn to end
    // Had the second tap counted, the index would have wrapped back from 0 to 2.
    EXPECT_EQ(k->trenutni_r_b_slike, 0);
    Run(0.4);
    EXPECT_FALSE(k->animacija_ukljucena);
    // During the turn Slika_Sve_pom carries the incoming picture. At the end Slika_Sve shows it
    // from its rest position and the helper is parked off to the side, ready for the next turn.
    EXPECT_EQ(ShownWidth(), 8);
    OcekujBlizu(k->Slika_Sve->localPosition, odmor);
    OcekujBlizu(k->Slika_Sve_pom->localPosition, kontrolaGalerije::kParkiranaPozicija);

    Tap(k->dugme_prethodna_slika);  // from the first to the last
    // Backwards from 0 wraps to 2, and the two pictures move in the opposite directions to a
    // forward turn.
    EXPECT_EQ(k->trenutni_r_b_slike, 2);
    Run(0.4);
    EXPECT_GT(k->Slika_Sve->localPosition.x, 0.5f);  // out to the right
    EXPECT_LT(k->Slika_Sve_pom->localPosition.x, -0.5f);
    Run(0.45);
    EXPECT_EQ(ShownWidth(), 10);
    Tap(k->dugme_prethodna_slika);
    Run(0.85);
    EXPECT_EQ(k->trenutni_r_b_slike, 1);
    EXPECT_EQ(ShownWidth(), 9);
    EXPECT_EQ(Clicks(), 0);  // next and previous play no click
}

TEST_F(GalleryScene, OnePictureDoesNotPage) {
    const std::string put = Slika("Photo0240101000001.png", 8);
    Build();
    Otvori();
    Tap(k->dugme_sledeca_slika);
    Tap(k->dugme_prethodna_slika);
    // With one entry, the next and the previous index are both the current one, so there is
    // nothing to turn to.
    EXPECT_EQ(k->trenutni_r_b_slike, 0);
    EXPECT_FALSE(k->animacija_ukljucena);
    // The single line comes from the entry; the taps did not show the same picture again.
    EXPECT_EQ(eng::Log::Count("Prikazuje : " + put), 1);
}

// Broken files first, in the middle and last: entry, paging both ways and resume always
// land on a picture that can be shown, and the share and the album copy take exactly the
// picture on display.
TEST_F(GalleryScene, BrokenPicturesArePassedOverAndDisplayShareAndAlbumAgree) {
    eng::Image img(40, 40);
    // Half of a real PNG keeps the signature and header but loses the end of its data. Together
    // with the plain text and the empty file this gives three different ways for a picture to
    // fail.
    img.Fill(10, 200, 30, 255);
    auto png = eng::EncodePng(img, eng::PngLevel::Stored);
    ASSERT_TRUE(png);
    const std::string prva = Fajl("Photo0240101000001.png", "this is not a PNG file at all");
    const std::string a = Slika("Photo0240101000002.png", 8);
    const std::string sredina =
        Fajl("Photo0240101000003.png", std::string(png->begin(), png->begin() + long(png->size() / 2)));
    const std::string b = Slika("Photo0240101000004.png", 9);
    const std::string zadnja = Fajl("Photo0240101000005.png", "");
    testsupport::ExpectError los1("kontrolaGalerije: cannot show " + prva);
    testsupport::ExpectError los2("kontrolaGalerije: cannot show " + sredina);
    testsupport::ExpectError los3("kontrolaGalerije: cannot show " + zadnja);
    // Reads the list and the index at each call, so it follows paging and re-listing. It gives the
    // selected path, while ShownWidth() gives the texture on display; checking both shows that
    // they agree. The list must not be empty.
    auto prikazana = [&] { return k->fajlovi_[size_t(k->trenutni_r_b_slike)]; };
    auto sirinaZa = [&](const std::string& put) { return put == a ? 8 : 9; };
    Build();
    Otvori();
    Run(0.3);
    // The newest is broken: the gallery enters on the newest that can be shown.
    EXPECT_EQ(prikazana(), b);
    // The order is prva, a, sredina, b, zadnja, so entry tries index 4, fails, and settles on 3.
    EXPECT_EQ(ShownWidth(), 9);
    EXPECT_TRUE(ImaGresku("kontrolaGalerije: cannot show " + zadnja));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Warning, "kontrolaGalerije: " + zadnja + " cannot be shown; passed over"));
    EXPECT_EQ(AlbumCount(), 1u);
    EXPECT_TRUE(std::filesystem::exists(album + "/Photo0240101000004.png"));
    // The thumbnail is the device gallery's copy of the picture on display.
    EXPECT_EQ(eng::Prefs::GetString("putanja_do_zadnje_slike"), album + "/Photo0240101000004.png");

    // Forward from b: past the broken last and first (wrapping) to a; on past the broken
    // middle to b again. Backwards the same way round.
    const struct { int smer; std::string ocekivana; } koraci[] = {{1, a}, {1, b}, {-1, a}, {-1, b}};
    // By index, starting at 3: forward passes 4 and 0 to reach 1, then passes 2 to reach 3.
    // Backward passes 2 to reach 1, then passes 0 and 4 to reach 3.
    for (const auto& korak : koraci) {
        Tap(korak.smer > 0 ? k->dugme_sledeca_slika : k->dugme_prethodna_slika);
        EXPECT_TRUE(k->animacija_ukljucena);
        // Shared during the turn and after it: the incoming picture both times.
        const size_t deljenja = ShareLines().size();
        // The turn is still running here, yet the request must already name the incoming picture,
        // since the selection changes at the tap.
        k->Shareuj_Sliku("default_share");
        Run(0.85);
        EXPECT_EQ(prikazana(), korak.ocekivana);
        EXPECT_EQ(ShownWidth(), sirinaZa(korak.ocekivana));
        k->Shareuj_Sliku("default_share");
        // Stops the test on a wrong count, because the next line indexes the list at `deljenja`
        // and would otherwise read past its end.
        ASSERT_EQ(ShareLines().size(), deljenja + 2);
        EXPECT_EQ(ShareLines()[deljenja], korak.ocekivana + "\tdefault_share");
        EXPECT_EQ(ShareLines().back(), korak.ocekivana + "\tdefault_share");
        // The desktop's share sheet opened over the gallery; close it to page on.
        ASSERT_TRUE(MeniZaDeljenje::meni && MeniZaDeljenje::meni->Otvoren());
        MeniZaDeljenje::meni->Zatvori();
    }

    // Only broken files besides the one on display: nothing turns, nothing changes.
    std::filesystem::remove(a);
    // The list still holds the deleted path, so the search tries each other entry, finds none that
    // can be shown, and comes round to b without starting a turn.
    Tap(k->dugme_sledeca_slika);
    EXPECT_FALSE(k->animacija_ukljucena);
    EXPECT_EQ(prikazana(), b);
    EXPECT_EQ(ShownWidth(), 9);

    // Resume lands on the newest that can be shown, too.
    engine->SetPaused(true);
    engine->SetPaused(false);
    // Resuming lists the folder anew. Without `a` the picture b moves from index 3 to 2, which is
    // why the path is compared and not the index.
    EXPECT_EQ(prikazana(), b);
    for (const std::string& los : {prva, sredina, zadnja})
        for (const std::string& linija : ShareLines()) EXPECT_EQ(linija.find(los), std::string::npos) << linija;
}

TEST_F(GalleryScene, PictureDeletedWhileOpenChangesNothing) {
    const std::string stara = Slika("Photo0240101000001.png", 8);
    Slika("Photo0240101000002.png", 9);
    Build();
    Otvori();
    ASSERT_EQ(ShownWidth(), 9);
    const eng::Vec3 odmor = k->Slika_Sve->localPosition;
    // Taken before the deletion, so that any later attempt to read a file would show as a higher
    // count.
    const int citanja = eng::Log::Count("Postoji fajl kontrola galerije -> cita fajl");
    std::filesystem::remove(stara);

    Tap(k->dugme_prethodna_slika);
    // The path is logged even though its file is gone; the unchanged read count below shows that
    // the attempt stopped before reading.
    EXPECT_TRUE(eng::Log::Contains("Prikazuje : " + stara));
    EXPECT_EQ(eng::Log::Count("Postoji fajl kontrola galerije -> cita fajl"), citanja);
    EXPECT_FALSE(k->animacija_ukljucena);
    // Longer than a whole turn, so a turn started by mistake would have finished and changed the
    // picture by now.
    Run(0.9);
    EXPECT_EQ(ShownWidth(), 9);
    OcekujBlizu(k->Slika_Sve->localPosition, odmor);
    OcekujBlizu(k->Slika_Sve_pom->localPosition, kontrolaGalerije::kParkiranaPozicija);
}

// ------------------------------------------------------------------ leaving

TEST_F(GalleryScene, BackRestoresTheCameraScreenAndTellsItsController) {
    Slika("Photo0240101000001.png", 8);
    Build();
    Otvori();
    ASSERT_FALSE(kamera->activeSelf());
    Tap(k->dugme_back);
    EXPECT_TRUE(kamera->activeSelf());
    EXPECT_FALSE(zaSliku->activeSelf());
    EXPECT_FALSE(galerija->activeSelf());
    EXPECT_EQ(kameraPrimalac->primljeno, std::vector<std::string>{"PovratakIzGalerije"});
    EXPECT_TRUE(zaSlikuPrimalac->primljeno.empty());
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru);
    EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::Kamera);
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(GalleryScene, BackKeyReturnsToTheStillImageScreenWithoutClick) {
    Slika("Photo0240101000001.png", 8);
    Build();
    // Build leaves the live camera screen on and the still-image screen off. They are swapped here
    // so that the gallery is entered from the still-image screen and has that one to hide and
    // bring back.
    kamera->SetActive(false);
    zaSliku->SetActive(true);
    Podesavanja::myUlazUGaleriju = UlazUGaleriju::ulazIzGalerijeUredjaja;
    Otvori(Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_share);
    ASSERT_FALSE(zaSliku->activeSelf());
    Key(eng::Key::Escape);
    EXPECT_TRUE(zaSliku->activeSelf());
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_FALSE(galerija->activeSelf());
    EXPECT_EQ(zaSlikuPrimalac->primljeno, std::vector<std::string>{"PovratakIzGalerije"});
    EXPECT_TRUE(kameraPrimalac->primljeno.empty());
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru_za_sliku);
    EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::SlikaIzGalerije);
    // The back button plays a click on the same way out; the key does not.
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(GalleryScene, HomeGoesToTheStartScreen) {
    Slika("Photo0240101000001.png", 8);
    Build();
    Otvori();
    Tap(k->dugme_home);
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_FALSE(galerija->activeSelf());
    // Going home is not a return to the camera: its screen stays hidden and, as the next line
    // checks, its controller is not told about one.
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_TRUE(kameraPrimalac->primljeno.empty());
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_pocetni);
    EXPECT_EQ(Clicks(), 1);

    // The hub's request does the same.
    pocetni->SetActive(false);
    // The start screen was switched off just before, so its activation below can be credited to
    // the message and not to the earlier tap.
    Otvori();
    EXPECT_TRUE(k->gameObject()->SendMessage("IdiNaHomeEkran", std::string("")));
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_FALSE(galerija->activeSelf());
}

TEST_F(GalleryScene, BackKeyLeavesDuringAPageTurnButTheBackButtonWaits) {
    Slika("Photo0240101000001.png", 8);
    Slika("Photo0240101000002.png", 9);
    Build();
    Otvori();
    const eng::Vec3 odmor = k->Slika_Sve->localPosition;
    Tap(k->dugme_sledeca_slika);
    Run(0.2);
    // The turn is 0.2 s old, so the button is ignored altogether: the gallery stays open and no
    // click is played.
    Tap(k->dugme_back);
    EXPECT_TRUE(galerija->activeSelf());
    EXPECT_EQ(Clicks(), 0);

    Key(eng::Key::Escape);
    EXPECT_FALSE(galerija->activeSelf());
    EXPECT_TRUE(kamera->activeSelf());
    // The interrupted turn is complete at rest: the next entry pages normally.
    EXPECT_FALSE(k->animacija_ukljucena);
    // The tap had moved the selection from 1 to 0, so the cut-short turn ends on the incoming
    // picture, 8 wide, and not on the one it started from.
    EXPECT_EQ(ShownWidth(), 8);
    OcekujBlizu(k->Slika_Sve->localPosition, odmor);
    OcekujBlizu(k->Slika_Sve_pom->localPosition, kontrolaGalerije::kParkiranaPozicija);
    Otvori();
    Tap(k->dugme_sledeca_slika);
    EXPECT_TRUE(k->animacija_ukljucena);
    Run(0.85);
    // The new entry selected the newest picture again, index 1, and forward from there wraps to 0,
    // the picture 8 wide.
    EXPECT_EQ(ShownWidth(), 8);
}

// ------------------------------------------------------------------ resume and sharing

TEST_F(GalleryScene, ResumeShowsAndSelectsTheNewestPicture) {
    Slika("Photo0240101000001.png", 8);
    Slika("Photo0240101000002.png", 9);
    Build();
    Otvori();
    Tap(k->dugme_prethodna_slika);
    Run(0.85);
    ASSERT_EQ(k->trenutni_r_b_slike, 0);
    engine->SetPaused(true);
    const std::string nova = Slika("Photo0240101000009.png", 12);
    EXPECT_EQ(k->trenutni_r_b_slike, 0);  // going to the background does nothing
    engine->SetPaused(false);
    // Checked with no frame run after the resume: the new listing, the selection and the show all
    // happen inside SetPaused(false).
    EXPECT_EQ(k->fajlovi_.size(), 3u);
    // The user had paged to index 0, but a resume moves to the newest entry even so.
    EXPECT_EQ(k->trenutni_r_b_slike, 2);
    EXPECT_EQ(ShownWidth(), 12);
    k->Shareuj_Sliku("default_share");
    EXPECT_EQ(ShareLines(), std::vector<std::string>{nova + "\tdefault_share"});
    EXPECT_TRUE(eng::Log::Contains("Share-uj sliku uz pomoc : default_share"));
}

TEST_F(GalleryScene, ShareButtonSharesTheShownPictureOneSecondAfterRelease) {
    Slika("Photo0240101000001.png", 8);
    const std::string najnovija = Slika("Photo0240101000002.png", 9);
    Build();
    Otvori();
    // The hub computed one first-row button, the share chooser.
    ASSERT_EQ(Podesavanja::share_varijanta_prvi_red, 1);
    eng::GameObject* meni = galerija->Find("ShareMeni/Meni_9_16");
    ASSERT_TRUE(meni && meni->activeSelf());
    // The default 1080 × 1920 screen calls for the 9:16 layout, and the other layouts under
    // ShareMeni must be off.
    for (auto& dete : galerija->Find("ShareMeni")->children())
        EXPECT_EQ(dete->activeSelf(), dete.get() == meni) << dete->name;
    eng::GameObject* dugme = meni->Find("PrviRed_1/dugme_share_0");
    ASSERT_TRUE(dugme && dugme->activeInHierarchy());
    for (const char* ime : {"PrviRed_2", "PrviRed_3", "PrviRed_4", "DrugiRed"})
        EXPECT_FALSE(meni->Find(ime)->activeSelf()) << ime;
    auto* lice = dugme->GetChild(0)->GetChild(0)->GetComponent<eng::SpriteRenderer>();
    EXPECT_EQ(lice->color, (eng::Color{0.357f, 0.529f, 0.227f, 1}));
    int ikonice = 0;
    // An icon marked for destruction may still hang under its parent, so such children are left
    // out of the count along with inactive ones.
    for (auto& ik : dugme->GetChild(1)->children())
        if (!ik->pendingDestroy() && ik->activeSelf()) {
            ++ikonice;
            auto* sablon = galerija->Find("ShareMeni")->GetComponent<kontrolaShareMenija>()->sprajtovi_prvi_red[8];
            // The icon on the button is a different object from the template, so the two are
            // matched by their label text.
            EXPECT_EQ(ik->GetComponent<eng::TextLabel>()->text, sablon->GetComponent<eng::TextLabel>()->text);
        }
    EXPECT_EQ(ikonice, 1);

    Tap(dugme);
    EXPECT_EQ(Clicks(), 1);
    // The request waits one second after the release: nothing is written at 0.9 s, and one line is
    // there at 1.1 s. The click, by contrast, is played at once.
    Run(0.9);
    EXPECT_TRUE(ShareLines().empty());
    Run(0.2);
    EXPECT_EQ(ShareLines(), std::vector<std::string>{najnovija + "\tdefault_share"});

    // A release off the button shares nothing.
    Press(Ekran(dugme));
    // The press begins on the button but ends over the title, so it does not count as a tap. The
    // 1.2 s that follow outlast the delay, so a late request would be caught too.
    Release(Ekran(k->Za_Animaciju_Naslova));
    Run(1.2);
    EXPECT_EQ(ShareLines().size(), 1u);
}
