#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::UserControl_Initialize()
{
}

} // namespace dravon38
