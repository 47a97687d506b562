#include "control/Dravon38.h"

#include <dravon38/VariableNames.h>
#include <dravon38/WriteOutcome.h>

#include "control/FailedWrites.h"
#include "control/FooterLook.h"
#include "control/TastenNummer.h"
#include "platform/Conversions.h"
#include "services/Prozedur.h"

namespace dravon38 {

namespace {

// The value a field holds, as the failure message shows it; empty when it has none to show.
std::string shownValue(const Variant& wert)
{
    try {
        return convert::toText(wert);
    } catch (const PlatformError&) {
        return {};
    }
}

// Set for as long as the writes of one confirmation run, whatever happens in them.
class WritingFlag {
public:
    explicit WritingFlag(bool& flag) noexcept : flag_(flag) { flag_ = true; }
    WritingFlag(const WritingFlag&) = delete;
    WritingFlag& operator=(const WritingFlag&) = delete;
    ~WritingFlag() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace

std::string Dravon38::screenText(Prozedur& p, const std::string& key)
{
    // A text that cannot be looked up shows its key, as a caption without text does.
    std::string text = key.starts_with('@') ? key.substr(1) : key;
    p([&] { text = VWLanguage->Text(key); });
    return text;
}

void Dravon38::writeVariable(std::string_view name, const Variant& value)
{
    writeAndWait(process().variables(), name, value, container_.writeWaiter());
}

void Dravon38::WerteSchreiben()
{
    Prozedur p{"WerteSchreiben", errors()};
    // Its writes wait for their answers while the screen keeps painting; a
    // confirmation arriving meanwhile is not started on top of them.
    if (writing_)
        return;
    // Without a link nothing is sent, and nothing is kept to be sent later:
    // the entry stays as it is, for OK once the link is back, or ESC.
    if (!linkUp(p)) {
        auditNotSent(p);
        p([&] { process().messageBox().show(screenText(p, "@Dravon38.LinkDownOk")); });
        return;
    }
    FailedWrites nichtGeschrieben;
    {
        const WritingFlag schreibend(writing_);
        p([&] { EingabeAktiv = false; });

        // Keys 10 and 11 leave their OK and ESC look before anything is written.
        okEscKeysBack(p);

        // The fields nobody touched follow the machine; the marked ones keep
        // what the operator entered and are sent below.
        p([&] { WerteLesen(true); });

        for (int i = 1; i <= 4; ++i) {
            for (int j = 1; j <= 13; ++j) {
                const int k = variables::fieldIndex(i, j);
                if (p.test([&] { return Geaendert(k); })) {
                    if (p.test([&] { return variables::isSetpointSlot(j); })) {
                        p([&] {
                            const Variant wert = Sollwert(k).Value();
                            try {
                                writeSetpointAudited(p, i, j, k, wert);
                            } catch (...) {
                                nichtGeschrieben.setpoint(i, j, shownValue(wert), std::current_exception());
                                throw;
                            }
                        });
                    }
                    // A write the machine refused, left unanswered or never
                    // got keeps its mark and the value entered. Any other
                    // failed write is not retried: the next refresh shows the
                    // machine's value again, and the message says so.
                    if (p.test([&] { return !nichtGeschrieben.keepsMark(i, j); }))
                        p([&] { Geaendert(k) = false; });
                    // A field the machine did not take shows a red edge until
                    // it is written or discarded; one written loses it.
                    if (p.test([&] {
                            return variables::isSetpointSlot(j) &&
                                   nichtGeschrieben.keepsMark(i, j) != refusedShown_[static_cast<std::size_t>(k)];
                        }))
                        p([&] {
                            const bool refused = nichtGeschrieben.keepsMark(i, j);
                            Sollwert(k).WriteRefused(refused);
                            refusedShown_[static_cast<std::size_t>(k)] = refused;
                        });
                }
            }
        }

        // The machine takes over the new setpoints on this signal, sent on every
        // confirmation, also when nothing was marked.
        p([&] {
            try {
                writeVariable(variables::stationVariable(MaschinenBez, variables::ChangeSignal),
                              Variant(std::int16_t{1}));
            } catch (...) {
                nichtGeschrieben.changeSignal(std::current_exception());
                throw;
            }
        });
        p([&] { EingabeDarstellen(false); });
        if (p.test([&] { return !nichtGeschrieben.keepsAny(); })) {
            p([&] { FußzeileFreigabe(true); });
        } else {
            // The fields that keep their mark show it, and the entry waits
            // for OK or ESC again with the rest of the footer still locked.
            for (int i = 1; i <= 4; ++i)
                for (int j : variables::SetpointSlots)
                    if (nichtGeschrieben.keepsMark(i, j))
                        p([&] { Sollwert(variables::fieldIndex(i, j)).ForeColor(TextMarkiert); });
            p([&] { Eingabemaske_EingabeAenderung(); });
        }
    }

    // Last, with the screen back to normal: what did not reach the machine.
    // The refresh runs again while the operator reads it.
    if (!nichtGeschrieben.empty()) {
        const auto text = [&](const std::string& key) { return screenText(p, key); };
        const auto beschriftung = [&](int j) {
            std::string key;
            p([&] { key = Beschriftung(j).TextKey(); });
            return key;
        };
        p([&] { process().messageBox().show(nichtGeschrieben.message(text, beschriftung)); });
    }
}

void Dravon38::Fußzeile_TasteClick(std::int16_t Taste)
{
    Prozedur p{"Fußzeile_TasteClick", errors()};
    const AuditKey auditKey(auditKey_, Taste);
    switch (Taste) {
    case 4: {
        // Limit editing cannot be switched while a dialog is open or a change
        // waits for OK or ESC. A dialog whose state cannot be read counts as closed.
        const bool dialogeZu = p.test([&] { return !IniEingabe->Aktiv() && !Eingabemaske->Aktiv(); });
        if (dialogeZu && !AenderungOffen) {
            // The remembered colour changes with the key, so a later lock and
            // release of the footer shows the key in the colour of its mode.
            if (p.test([&] { return editsLimits() && !Taste4Aktiv; })) {
                p([&] { Taste4Aktiv = true; });
                p([&] { Fußzeile->TasteFarbe(4, TasteGruen); });
                p([&] { TastenFarbe(4) = TasteGruen; });
            } else if (p.test([&] { return editsLimits() && Taste4Aktiv; })) {
                p([&] { Taste4Aktiv = false; });
                p([&] { Fußzeile->TasteFarbe(4, KeyGrey); });
                p([&] { TastenFarbe(4) = KeyGrey; });
            }
        }
        break;
    }
    case 10:
        // While the link is down OK changes nothing: the entry keeps waiting
        // for OK or ESC, and the operator is told why.
        if (EingabeAktiv && !linkUp(p)) {
            auditNotSent(p);
            p([&] { process().messageBox().show(screenText(p, "@Dravon38.LinkDownOk")); });
            break;
        }
        p([&] { AenderungOffen = false; });
        if (p.test([&] { return EingabeAktiv; }))
            p([&] { WerteSchreiben(); });
        break;
    case 11:
        if (p.test([&] { return AenderungOffen; })) {
            p([&] { AenderungOffen = false; });
            if (p.test([&] { return EingabeAktiv; })) {
                auditDiscarded(p);
                p([&] { WerteLesen(false); });
            }
        }
        break;
    default:
        break;
    }
}

void Dravon38::discardEntries(const std::string& reason)
{
    Prozedur p{"discardEntries", errors()};
    if (p.test([&] { return EingabeAktiv; }))
        auditPending(p, AuditAction::SetpointDiscard, AuditOutcome::Discarded, reason.c_str());
    p([&] { AenderungOffen = false; });
    p([&] { WerteLesen(false); });
}

bool Dravon38::leavesKeyToHost(std::int16_t Taste) const
{
    switch (Taste) {
    case 4:
        // Limit editing is the screen's own.
        return false;
    case 10:
    case 11:
        // OK and ESC while a change waits; otherwise key 10 does nothing here
        // and key 11 is the exit key.
        return !AenderungOffen && !EingabeAktiv;
    default:
        return Taste >= 1 && Taste <= 11;
    }
}

} // namespace dravon38
