// kontrolaSaglasnosti: the consent flow's two screens. On the first start the age screen
// asks for the user's age (minus / plus, continue), then the consent form says plainly what
// the application stores and sends (pictures and settings stay on this computer; nothing is
// sent) with agree and decline. Both answers are stored; later starts pass at once. The
// form can be shown again from settings (manage consent), where it closes back to settings.
#pragma once

#include <functional>

#include "platform/engine/object.h"

class kontrolaSaglasnosti : public eng::Component {
public:
    eng::GameObject* EkranGodina = nullptr;
    eng::GameObject* tekstGodine = nullptr;   // TextLabel with the chosen age
    eng::GameObject* dugme_minus = nullptr;
    eng::GameObject* dugme_plus = nullptr;
    eng::GameObject* dugme_nastavi = nullptr;
    eng::GameObject* FormaSaglasnosti = nullptr;
    eng::GameObject* dugme_prihvati = nullptr;
    eng::GameObject* dugme_odbij = nullptr;
    eng::GameObject* temp_transform = nullptr;

    int godine = 18;  // the age on the age screen
    static constexpr int kNajmanje = 1, kNajvise = 120;

    ~kontrolaSaglasnosti() override;
    void OnCreate() override;  // form-available flag, remote configuration, show-form hook
    void OnUpdate() override;

    // Runs the flow; `gotovo` runs once both answers are stored (at once when they are).
    void Pokreni(std::function<void()> gotovo);
    void PrikaziFormu(bool izPodesavanja);
    void PromeniGodine(int razlika);
    void PotvrdiGodine();
    void Odluka(bool prihvaceno);

private:
    std::function<void()> gotovo_;
    bool izPodesavanja_ = false;
    void Zavrsi();
};
