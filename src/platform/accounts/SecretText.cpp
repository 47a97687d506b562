#include "platform/accounts/SecretText.h"

#include <string.h>

namespace dravon38::accounts {

void wipeBytes(std::string& text) noexcept
{
    // The capacity too: a shorter text may leave a longer secret behind it.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

SecretText::SecretText(SecretText&& other) noexcept
{
    text_.swap(other.text_);
    other.wipe();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        wipe();
        text_.swap(other.text_);
        other.wipe();
    }
    return *this;
}

void SecretText::wipe() noexcept
{
    wipeBytes(text_);
}

} // namespace dravon38::accounts
