#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A secret an operator typed (a PIN), held only as long as it is needed: its
// bytes are wiped when it goes, it is never copied implicitly and it has no
// way into a stream, so it cannot end up in a log or an entry by accident.
namespace dravon38::accounts {

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText() { wipe(); }

    // The secret's bytes, for the one function that hashes them.
    std::string_view reveal() const noexcept { return text_; }
    std::size_t size() const noexcept { return text_.size(); }
    bool empty() const noexcept { return text_.empty(); }
    // Overwrites and drops the bytes.
    void wipe() noexcept;

private:
    std::string text_;
};

// Overwrites the bytes of text where they are (the compiler may not drop it).
void wipeBytes(std::string& text) noexcept;

} // namespace dravon38::accounts
