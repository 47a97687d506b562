/*
 * Builds the screen's child controls from the design table, ties their events to the handlers, and
 * takes the screen down again. The constructor creates the children first and connects them
 * afterwards, because only controls that exist can be given handlers. A child that fails to be
 * created leaves an empty slot, which the connecting and closing code skips. The controls belong
 * to this object and their handlers capture its address, so it must stay in place while they live.
 */
#include "control/Dravon38.h"

#include "control/ChildDesign.h"
#include "services/Prozedur.h"

namespace dravon38 {

Dravon38::Dravon38(ProcessContext& process, Container& container) : process_(process), container_(container)
{
    TastenFarbe.fill(0xC0C0C0);
    AlterZustand.fill(-1);
    createChildren();
    connectEvents();
}

Dravon38::~Dravon38()
{
    // Does the termination work when the host destroys the screen without having called it.
    if (!terminated_)
        UserControl_Terminate();
    // The dialogs hold a field of ours; let go of it before the fields go.
    Prozedur p{"UserControl_Terminate", errors()};
    // Members are destroyed in reverse order of declaration, so the Sollwert fields go before both
    // dialogs. A dialog still holding a field would then point to a destroyed control. Each
    // release is its own step, so a failure in the first does not prevent the second.
    if (auto* m = Eingabemaske.get())
        p([&] { m->EingabeFeld(nullptr); });
    if (auto* e = IniEingabe.get())
        p([&] { e->EingabeFeld(nullptr); });
}

void Dravon38::createChildren()
{
    // Creating the form's children is part of the creation; a child that the
    // container cannot make is reported and stays missing.
    Prozedur p{"UserControl_Initialize", errors()};
    using Kind = ControlDesign::Kind;
    // The table's order matters: a later control lies above an earlier one, and each BobinenPic
    // comes before the two symbols placed on it.
    for (const ControlDesign& d : childDesign()) {
        // One guarded step per child lets the loop go on after a failure.
        p([&] {
            switch (d.kind) {
            case Kind::Header:
                Header.reset(container_.createHeader(d));
                break;
            case Kind::Fusszeile:
                Fußzeile.reset(container_.createFusszeile(d));
                break;
            case Kind::Eingabemaske:
                Eingabemaske.reset(container_.createEingabemaske(d));
                break;
            case Kind::IniEingabe:
                IniEingabe.reset(container_.createIniEingabe(d));
                break;
            case Kind::Feld:
                Feld.set(d.index, container_.createFeld(d));
                break;
            case Kind::VarIn:
                Sollwert.set(d.index, container_.createVarIn(d));
                break;
            case Kind::Index:
                // The last branch takes every name not tested before it. A new text control needs
                // its own branch, or it would land in BeschriftungIst and replace the control at
                // its index. The image, picture box and line cases work the same way.
                if (d.name == "Überschrift")
                    Überschrift.reset(container_.createIndex(d));
                else if (d.name == "Beschriftung")
                    Beschriftung.set(d.index, container_.createIndex(d));
                else
                    BeschriftungIst.set(d.index, container_.createIndex(d));
                break;
            case Kind::LangSelect:
                VWLanguage.reset(container_.createLangSelect(d));
                break;
            case Kind::Label:
                Istwert.set(d.index, container_.createLabel(d));
                break;
            case Kind::Image:
                if (d.name == "WechslerIst")
                    WechslerIst.set(d.index, container_.createImage(d, nullptr));
                else if (d.name == "Bitfeld")
                    Bitfeld.set(d.index, container_.createImage(d, nullptr));
                else if (d.name == "BobinenSym1")
                    BobinenSym1.set(d.index, container_.createImage(d, BobinenPic.raw(d.parentIndex)));
                else
                    BobinenSym2.set(d.index, container_.createImage(d, BobinenPic.raw(d.parentIndex)));
                break;
            case Kind::PictureBox:
                if (d.name == "BobinenPic")
                    BobinenPic.set(d.index, container_.createPictureBox(d));
                else if (d.name == "BobinenUeberDecken")
                    BobinenUeberDecken.reset(container_.createPictureBox(d));
                else if (d.name == "PendelUeberDecken")
                    PendelUeberDecken.reset(container_.createPictureBox(d));
                else
                    BobinenwechslerUeberdecken.reset(container_.createPictureBox(d));
                break;
            case Kind::Line:
                if (d.name == "Line1")
                    Line1.reset(container_.createLine(d));
                else
                    Line2.reset(container_.createLine(d));
                break;
            case Kind::Timer:
                TimerZyklus.reset(container_.createTimer(d));
                break;
            }
        });
    }
}

void Dravon38::connectEvents()
{
    // The indexes have gaps, since a bobbin uses slots 1, 2, 3, 11 and 12 only. Index 4 yields
    // null and is skipped; 72 is slot 12 of bobbin 4.
    for (int k = 1; k <= 72; ++k) {
        if (VWSVarIn* f = Sollwert.raw(k)) {
            // Captured by value, so each handler keeps its own field number after the loop has
            // moved on.
            const auto index = static_cast<std::int16_t>(k);
            f->MouseDown = [this, index](std::int16_t button, std::int16_t shift, Twips x, Twips y) {
                Sollwert_MouseDown(index, button, shift, x, y);
            };
        }
    }
    if (auto* m = Eingabemaske.get()) {
        m->EingabeAenderung = [this] { Eingabemaske_EingabeAenderung(); };
        m->Eingabefertig = [this] { Eingabemaske_Eingabefertig(); };
    }
    if (auto* e = IniEingabe.get()) {
        e->EingabeFertig = [this] { IniEingabe_EingabeFertig(); };
        e->LostFocus = [this] { IniEingabe_LostFocus(); };
    }
    if (auto* f = Fußzeile.get())
        f->TasteClick = [this](std::int16_t taste) { Fußzeile_TasteClick(taste); };
    // The handler is attached here, while the 500 interval comes from the design table.
    if (auto* t = TimerZyklus.get())
        t->Tick = [this] { TimerZyklus_Timer(); };
}

} // namespace dravon38
