// The component library: everything it holds comes from the layers linked in whole.
#include "control/Dravon38.h"
