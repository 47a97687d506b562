#include "services/PresetDatabase.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"
#include "services/FileNames.h"
#include "services/Prozedur.h"

#include <memory>
#include <string>

namespace dravon38 {

namespace {

constexpr std::string_view Alle = "alle";
constexpr std::int16_t Tabellengroesse = decltype(PresetStore::PresetTabelle)::upper;

// The row named in a report: its var_name when it has one.
std::string zeilenName(const Variant& name)
{
    if (const auto* t = name.get<std::string>())
        return "'" + *t + "'";
    return "without var_name";
}

// A numeric column as stored: a Null or a text is no number, even a text
// that looks like one, since the table declares these columns numeric.
double zahl(const Variant& v, std::string_view spalte, const Variant& name)
{
    if (v.isNull())
        throw PlatformError(errorNumber::InvalidUseOfNull, "PRESET_DEFS row " + zeilenName(name) + ": column '" +
                                                               std::string(spalte) +
                                                               "' is empty (Null); the value is left as it was");
    if (v.isText() || !v.isNumeric())
        throw PlatformError(errorNumber::TypeMismatch, "PRESET_DEFS row " + zeilenName(name) + ": column '" +
                                                           std::string(spalte) +
                                                           "' holds no number; the value is left as it was");
    return convert::toDouble(v);
}

std::int16_t ganzzahl(const Variant& v, std::string_view spalte, const Variant& name)
{
    const double d = zahl(v, spalte, name);
    try {
        return convert::toInteger(Variant(d));
    } catch (const PlatformError& e) {
        throw PlatformError(e.number(), "PRESET_DEFS row " + zeilenName(name) + ": column '" + std::string(spalte) +
                                            "' holds " + convert::formatNumber(d) +
                                            ", outside -32768..32767; the value is left as it was");
    }
}

std::string text(const Variant& v, std::string_view spalte, const Variant& name)
{
    if (v.isNull())
        throw PlatformError(errorNumber::InvalidUseOfNull, "PRESET_DEFS row " + zeilenName(name) + ": column '" +
                                                               std::string(spalte) +
                                                               "' is empty (Null); the value is left as it was");
    return convert::toText(v);
}

bool genommen(const Variant& typ, const Variant& name, std::string_view Maschinentyp, std::string_view Variable)
{
    if (typ.isNull() || convert::toText(typ) != Maschinentyp)
        return false;
    if (Variable == Alle)
        return true;
    return !name.isNull() && convert::toText(name) == Variable;
}

// The full name the engine opens: a file that must be there, or for an engine
// on a server the name alone, which it does not read.
std::string datenbankPfad(ProcessContext& ctx, std::string_view Datenbank)
{
    if (!ctx.presetEngine().readsFile())
        return ctx.paths().PfadErmitteln(Datenbank);
    return HoleDateiNamen(ctx, Datenbank);
}

// Walks the recordset to its end. A recordset that cannot tell its end or
// move on ends the walk: a failing step must not loop for ever.
template <class Zeile> void durchlaufe(Prozedur& p, PresetRecordset& rs, Zeile&& zeile)
{
    for (;;) {
        bool ende = true;
        p([&] { ende = rs.atEnd(); });
        if (ende)
            return;
        zeile();
        bool weiter = false;
        p([&] {
            rs.moveNext();
            weiter = true;
        });
        if (!weiter)
            return;
    }
}

} // namespace

std::int16_t INI_Datenbank_Einlesen(ProcessContext& ctx, std::string_view Datenbank, std::string_view Maschinentyp,
                                    std::string_view Variable)
{
    Prozedur p{"INI_Datenbank_Einlesen", ctx.errors()};
    PresetStore& s = ctx.presets;
    std::unique_ptr<PresetDatabase> db;
    std::unique_ptr<PresetRecordset> rs;

    p([&] { db = ctx.presetEngine().open(datenbankPfad(ctx, Datenbank)); });
    if (db)
        p([&] { rs = db->openRecordset(); });
    if (!rs) {
        // Nothing could be read: no rows of an earlier read may stay valid.
        s.PresetAnzahl = 0;
        if (db)
            p([&] { db->close(); });
        return 0;
    }

    std::int16_t n = 0;
    durchlaufe(p, *rs, [&] {
        Variant typ, name;
        p([&] { typ = rs->field("machine_type"); });
        p([&] { name = rs->field("var_name"); });
        if (!p.test([&] { return genommen(typ, name, Maschinentyp, Variable); }))
            return;
        if (n >= Tabellengroesse) {
            p([&] {
                throw PlatformError(errorNumber::SubscriptOutOfRange,
                                    "More than " + std::to_string(Tabellengroesse) + " preset rows for machine '" +
                                        std::string(Maschinentyp) + "'; row " + zeilenName(name) + " is not used");
            });
            return;
        }
        ++n;
        PresetDef& d = s.PresetTabelle(n);
        // A field that fails keeps what it held and is marked as not read from this row.
        auto lies = [&](PresetColumn spalte, auto&& schritt) {
            d.unread.set(spalte, true);
            p([&] {
                schritt();
                d.unread.set(spalte, false);
            });
        };
        lies(PresetColumn::Lesezeichen, [&] { d.Lesezeichen = rs->bookmark(); });
        lies(PresetColumn::abs_max, [&] { d.abs_max = zahl(rs->field("abs_max"), "abs_max", name); });
        lies(PresetColumn::abs_min, [&] { d.abs_min = zahl(rs->field("abs_min"), "abs_min", name); });
        lies(PresetColumn::offset_or_bitno,
             [&] { d.offset_or_bitno = ganzzahl(rs->field("offset_or_bitno"), "offset_or_bitno", name); });
        lies(PresetColumn::Max, [&] { d.Max = zahl(rs->field("Max"), "Max", name); });
        lies(PresetColumn::Min, [&] { d.Min = zahl(rs->field("Min"), "Min", name); });
        lies(PresetColumn::Pass, [&] { d.Pass = ganzzahl(rs->field("Pass"), "Pass", name); });
        lies(PresetColumn::var_name, [&] { d.var_name = text(rs->field("var_name"), "var_name", name); });
    });

    s.PresetAnzahl = n;
    rs.reset();
    p([&] { db->close(); });
    return n;
}

std::int16_t INI_Daten_Lesen(ProcessContext& ctx, std::string_view Variable, std::int16_t Offset)
{
    Prozedur p{"INI_Daten_Lesen", ctx.errors()};
    const PresetStore& s = ctx.presets;
    std::int16_t ergebnis = -1;
    if (s.PresetAnzahl <= 0)
        return ergebnis;
    std::string gesucht;
    p([&] { gesucht = convert::upper(Variable); });
    for (std::int16_t i = 1; i <= s.PresetAnzahl; ++i) {
        if (p.test([&] {
                const PresetDef& d = s.PresetTabelle(i);
                // A name left over from another row does not make this row that setpoint's.
                return !d.unread[PresetColumn::var_name] && d.offset_or_bitno == Offset &&
                       convert::upper(d.var_name) == gesucht;
            }))
            ergebnis = i;
    }
    return ergebnis;
}

PresetWriteBack INI_Datenbank_Schreiben(ProcessContext& ctx, std::string_view Datenbank, std::string_view Variable)
{
    Prozedur p{"INI_Datenbank_Schreiben", ctx.errors()};
    const PresetStore& s = ctx.presets;
    std::unique_ptr<PresetDatabase> db;
    std::unique_ptr<PresetRecordset> rs;
    bool transaktion = false;
    PresetWriteBack result;

    p([&] { db = ctx.presetEngine().open(datenbankPfad(ctx, Datenbank)); });
    if (!db)
        return result;
    // The whole save is one transaction: a crash or power loss leaves the
    // previous set or the new one, never a mix. Without it nothing is written.
    p([&] {
        db->beginTransaction();
        transaktion = true;
    });
    if (transaktion)
        p([&] { rs = db->openRecordset(); });
    if (!rs) {
        p([&] { db->close(); });
        return result;
    }

    durchlaufe(p, *rs, [] {});

    std::string gesucht;
    p([&] { gesucht = convert::upper(Variable); });
    const bool alle = Variable == Alle;
    for (std::int16_t i = 1; i <= s.PresetAnzahl; ++i) {
        // After a row another panel changed nothing of the save lands: the rest is not tried.
        if (result.changed)
            break;
        if (!p.test([&] {
                const PresetDef& d = s.PresetTabelle(i);
                return alle || (!d.unread[PresetColumn::var_name] && convert::upper(d.var_name) == gesucht);
            }))
            continue;
        ++result.wanted;
        // A record whose row is gone, or whose row cannot be edited, is
        // skipped: its values must not land on whatever row is current.
        const PresetDef* d = nullptr;
        p([&] { d = &s.PresetTabelle(i); });
        if (!d)
            continue;
        bool gefunden = false;
        p([&] {
            const Bytes* b = d->Lesezeichen.get<Bytes>();
            // A bookmark left over from an earlier read names another row.
            if (d->unread[PresetColumn::Lesezeichen])
                throw PlatformError(presetError::NoRow,
                                    "Preset record '" + d->var_name +
                                        "' was read without the bookmark of its row; it is not written");
            if (!b)
                throw PlatformError(presetError::NoRow,
                                    "Preset record '" + d->var_name + "' has no bookmark of a PRESET_DEFS row");
            rs->moveToBookmark(*b);
            gefunden = true;
        });
        if (!gefunden)
            continue;
        bool bearbeitet = false;
        p([&] {
            rs->edit();
            bearbeitet = true;
        });
        if (!bearbeitet)
            continue;
        // A field the row could not give holds another row's value or none:
        // the row keeps its own content (its Null, its text) in that column.
        auto setze = [&](PresetColumn spalte, std::string_view name, const Variant& wert) {
            if (!d->unread[spalte])
                p([&] { rs->setField(name, wert); });
        };
        setze(PresetColumn::abs_max, "abs_max", d->abs_max);
        setze(PresetColumn::abs_min, "abs_min", d->abs_min);
        setze(PresetColumn::offset_or_bitno, "offset_or_bitno", d->offset_or_bitno);
        setze(PresetColumn::Max, "Max", d->Max);
        setze(PresetColumn::Min, "Min", d->Min);
        setze(PresetColumn::Pass, "Pass", d->Pass);
        p([&] {
            try {
                rs->update();
            } catch (const PresetChanged& e) {
                // The engine stored nothing of this save; the screen tells the operator who changed the row.
                if (!result.changed)
                    result.changed = PresetWriteBack::Changed{e.panel(), e.time(), e.by()};
                throw;
            }
            result.positions.push_back(i);
        });
    }

    p([&] {
        db->commitTransaction();
        result.committed = true;
    });
    rs.reset();
    p([&] { db->close(); });
    return result;
}

} // namespace dravon38
