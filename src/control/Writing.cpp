#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::WerteSchreiben()
{
}

void Dravon38::Fußzeile_TasteClick(std::int16_t /*Taste*/)
{
}

} // namespace dravon38
