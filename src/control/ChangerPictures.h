#pragma once

#include <string_view>

namespace dravon38 {

// Which picture a changer indicator shows: the chain ends are red, the
// segments between them yellow; the second chain stands upright.
constexpr std::string_view changerPictureWord(int x)
{
    switch (x) {
    case 1:
    case 6:
    case 21:
    case 25:
        return "_DoRed_";
    case 11:
    case 15:
        return "_LeRed_";
    case 12:
    case 13:
    case 14:
        return "_LeYel_";
    default:
        return "_DoYel_";
    }
}

// The neutral picture of the same indicator, drawn while its chain's word
// cannot be trusted: the same size as its coloured one, in grey.
constexpr std::string_view neutralChangerPictureWord(int x)
{
    return changerPictureWord(x).starts_with("_Le") ? "_LeGrey_" : "_DoGrey_";
}

} // namespace dravon38
