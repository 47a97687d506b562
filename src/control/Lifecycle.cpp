#include "control/Dravon38.h"

#include "services/Prozedur.h"

namespace dravon38 {

void Dravon38::UserControl_Resize()
{
}

void Dravon38::UserControl_Terminate()
{
    beendet_ = true;
}

void Dravon38::TimerZyklus_Timer()
{
}

} // namespace dravon38
