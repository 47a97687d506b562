#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::WerteLesen(bool /*NurLesen*/)
{
}

void Dravon38::Werteanzeigen()
{
}

} // namespace dravon38
