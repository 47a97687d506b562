// The picture check both loaders make, on any bytes: it names a format only
// for bytes that start as that format does, with a size of at least one
// pixel, and refuses everything else with 481, never with another failure.
#include "FuzzContract.h"

#include "platform/PlatformError.h"
#include "platform/files/SniffingPictureLoader.h"

using namespace dravon38;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::text(data, size);
    try {
        const Picture p = sniffPicture(bytes, "fuzz.gif");
        fuzz::expect(p.widthPx > 0 && p.heightPx > 0, "a picture has a size");
        fuzz::expect(p.path == "fuzz.gif", "a picture keeps its path");
        switch (p.format) {
        case Picture::Format::Gif:
            fuzz::expect(bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"), "a GIF starts as one");
            break;
        case Picture::Format::Bmp:
            fuzz::expect(bytes.starts_with("BM"), "a BMP starts as one");
            break;
        case Picture::Format::Wmf:
            fuzz::expect(bytes.starts_with("\xD7\xCD\xC6\x9A") || (size >= 4 && (data[0] == 1 || data[0] == 2) &&
                                                                   data[1] == 0 && data[2] == 9 && data[3] == 0),
                         "a metafile starts as one");
            break;
        default:
            fuzz::expect(false, "a picture has a format");
        }
    } catch (const PlatformError& e) {
        fuzz::expect(e.number() == errorNumber::InvalidPicture, "bytes that are no picture fail with 481");
    } catch (...) {
        fuzz::expect(false, "nothing but 481 leaves the check");
    }
    return 0;
}
