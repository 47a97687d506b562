#include "platform/files/OwnFileName.h"

#include <string>

// What the code inside this library finds as its own name.
extern "C" __attribute__((visibility("default"))) void probeOwnName(std::string* out)
{
    *out = dravon38::ownLibraryName();
}
