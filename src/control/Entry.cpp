#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::Sollwert_MouseDown(std::int16_t /*Index*/, std::int16_t /*Button*/, std::int16_t /*Shift*/, Twips /*X*/, Twips /*Y*/)
{
}

void Dravon38::Eingabemaske_EingabeAenderung()
{
}

void Dravon38::Eingabemaske_Eingabefertig()
{
}

void Dravon38::IniEingabe_EingabeFertig()
{
}

void Dravon38::IniEingabe_LostFocus()
{
}

} // namespace dravon38
