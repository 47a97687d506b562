#include "control/FailedWrites.h"

#include "platform/PlatformError.h"

#include <stdexcept>

namespace dravon38 {

void FailedWrites::setpoint(int bobbin, int slot, std::string value, std::exception_ptr failure)
{
    setpoints_.push_back({bobbin, slot, std::move(value), reason(failure)});
}

void FailedWrites::changeSignal(std::exception_ptr failure)
{
    signal_ = reason(failure);
}

std::string FailedWrites::message(const std::function<std::string(const std::string&)>& text,
                                  const std::function<std::string(int slot)>& captionKey) const
{
    std::string m;
    if (!setpoints_.empty()) {
        m = text("@Dravon38.NotWritten");
        for (const Setpoint& s : setpoints_) {
            m.append("\n").append(text("@Dravon38." + std::to_string(s.bobbin)));
            m.append(", ").append(text(captionKey(s.slot)));
            if (!s.value.empty())
                m.append(" ").append(s.value);
            m.append(": ").append(s.reason);
        }
    }
    if (!signal_.empty()) {
        if (!m.empty())
            m.append("\n");
        m.append(text("@Dravon38.NotSignalled")).append(": ").append(signal_);
    }
    return m;
}

std::string FailedWrites::reason(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
        return "unknown failure";
    } catch (const PlatformError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace dravon38
