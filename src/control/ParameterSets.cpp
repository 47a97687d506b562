#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::IniLesen()
{
}

void Dravon38::IniSchreiben()
{
}

} // namespace dravon38
