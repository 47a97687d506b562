#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dravon38 {

// Little-endian reads from bytes of a file (picture headers, metafile
// records), each checked against the end: a read that would pass it gives
// nothing, never a byte from beyond.
class LittleEndianBytes {
public:
    LittleEndianBytes(const std::uint8_t* data, std::size_t size) noexcept : p_(data), n_(size) {}
    explicit LittleEndianBytes(std::string_view bytes) noexcept
        : p_(reinterpret_cast<const std::uint8_t*>(bytes.data())), n_(bytes.size())
    {
    }

    std::size_t size() const noexcept { return n_; }
    const std::uint8_t* data() const noexcept { return p_; }
    // n bytes from off lie inside; safe against an off or n that would overflow.
    bool has(std::size_t off, std::size_t n) const noexcept { return off <= n_ && n <= n_ - off; }

    std::optional<std::uint8_t> u8(std::size_t off) const noexcept
    {
        if (!has(off, 1))
            return std::nullopt;
        return p_[off];
    }
    std::optional<std::uint16_t> u16(std::size_t off) const noexcept
    {
        if (!has(off, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(p_[off] | p_[off + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::size_t off) const noexcept
    {
        if (!has(off, 4))
            return std::nullopt;
        return static_cast<std::uint32_t>(p_[off]) | static_cast<std::uint32_t>(p_[off + 1]) << 8 |
               static_cast<std::uint32_t>(p_[off + 2]) << 16 | static_cast<std::uint32_t>(p_[off + 3]) << 24;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

} // namespace dravon38
