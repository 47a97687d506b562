#pragma once

#include "platform/Services.h"

#include <ostream>

namespace dravon38 {

// The headless message box: each message becomes one line "message: <text>"
// on a stream and is taken as confirmed at once. A null stream swallows them.
class StreamMessageBox : public MessageBox {
public:
    explicit StreamMessageBox(std::ostream* out) noexcept : out_(out) {}

    void show(std::string_view text) noexcept override;

private:
    std::ostream* out_;
};

} // namespace dravon38
