/*
 * Supplies one process-wide object that reports every value as Good, made on the first call and
 * shared by all callers.
 */
#include <dravon38/ValueState.h>

namespace dravon38 {

namespace {

class AlwaysGoodValueStates final : public ValueStates {
public:
    ValueState state(std::string_view) const override { return ValueState::Good; }
    LinkStatus link() const override { return {}; }
};

} // namespace

ValueStates& alwaysGoodValueStates()
{
    static AlwaysGoodValueStates states;
    return states;
}

} // namespace dravon38
