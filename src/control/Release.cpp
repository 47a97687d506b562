#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::EingabeDarstellen(bool /*MitGruen*/)
{
}

void Dravon38::FußzeileFreigabe(bool /*Freigabe*/)
{
}

} // namespace dravon38
