#pragma once

#include "platform/files/FileBasePathService.h"

#include <optional>
#include <span>
#include <string>

namespace dravon38 {

// The first of names (relative, resolved by paths) that this process cannot
// write now; nothing when it can write every one. A name can be written when
// it resolves below the state place, its folder (or the nearest one that
// exists) lets this process create and rename files in it (SQLite's journal,
// the log's rotation) and the file, where it exists, may be written: a
// read-only mount, a missing permission or a template read where it stands
// (outside state) make it one that cannot. Throws what paths throws.
std::optional<std::string> firstUnwritable(FileBasePathService& paths, std::span<const std::string> names);

} // namespace dravon38
