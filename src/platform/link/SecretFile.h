#pragma once

#include <string>

namespace dravon38 {

// The secret held in a file (a broker password): its first line, without the
// line end. Throws LinkRefused (30030) naming the file, never its content,
// when it cannot be read, is not a regular file, is empty or larger than
// 4 KiB, or can be read or written by everyone: a password every user of the
// panel PC can read protects nothing.
std::string readSecretFile(const std::string& path);

} // namespace dravon38
