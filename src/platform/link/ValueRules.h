#pragma once

#include <dravon38/Variant.h>

#include <optional>
#include <string>
#include <string_view>

namespace dravon38 {

// What the screen relies on in a value it reads (<dravon38/VariableNames.h>):
// the actual values, changer words and counter are 16-bit integers, the
// setpoints numbers. A value received over a link that breaks this is taken
// as bad, so the screen shows it as unknown instead of failing on it every
// refresh. Nullopt when value suits name (any value suits a name the screen
// does not know), else why not.
std::optional<std::string> valueProblem(std::string_view name, const Variant& value);

} // namespace dravon38
