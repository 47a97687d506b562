#pragma once

#include "platform/Picture.h"
#include "services/ProcessContext.h"

#include <string>
#include <string_view>

namespace dravon38 {

// Full path of a file below the file base that must exist; empty text (after
// the message "File '<path>' can not be loaded !") when it does not.
std::string HoleDateiNamen(ProcessContext& ctx, std::string_view Name);

// Loads a picture given relative to the file base; on any failure shows
// "Picture '<path>' can not be loaded !" and returns no picture. Never throws.
Picture LadeBild(ProcessContext& ctx, std::string_view Name) noexcept;

// The message LadeBild shows for a picture that cannot be loaded, with its
// full path (the name as given when the path service refuses it). For the
// pictures others load, such as the footer keys. Never throws.
void showPictureNotLoaded(ProcessContext& ctx, std::string_view Name) noexcept;

} // namespace dravon38
