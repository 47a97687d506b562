#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravon38 {

// The panel's language tables of one language: "Languages\<code>.ini" below
// the file base, UTF-8, one section per text table. A text key names the
// table up to its first dot and the key after it, so "@Dravon38.M1.3" is key
// "M1.3" of table [Dravon38]. Table and key names are compared without regard
// to letter case; the first entry of a key wins.
class LanguageTexts {
public:
    LanguageTexts() = default;

    // Reads the tables from file contents; lines that are neither a section,
    // an entry nor a comment are skipped.
    static LanguageTexts parse(std::string_view utf8);
    // Reads a file; a missing or unreadable file gives no texts at all.
    static LanguageTexts load(const std::filesystem::path& file);

    // The text of table/key, if the tables have it.
    std::optional<std::string> find(std::string_view table, std::string_view key) const;
    // The text for a text key ("@Dravon38.11", "Standard.15000"); a missing
    // text shows the key itself.
    std::string text(std::string_view textKey) const;
    // The text of a footer key's text number: "<number>.<key>" of [Footer]
    // first, then "<number>"; the number itself when neither exists.
    std::string footerText(int number, int key) const;

    bool empty() const noexcept { return tables_.empty(); }

    // Every text of every table, for what must know the characters it shows.
    std::vector<std::string> allTexts() const;

private:
    using Table = std::map<std::string, std::string, std::less<>>;
    std::map<std::string, Table, std::less<>> tables_;
};

} // namespace dravon38
