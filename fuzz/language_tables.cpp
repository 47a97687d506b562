// The language tables on any bytes: a text found is text of the file, a text
// key without a text shows itself, and the footer's texts fall back to the
// number.
#include "FuzzContract.h"

#include "platform/files/LanguageTexts.h"

using namespace dravon38;

// Looks up each pairing of section and key names drawn from the input, then checks fixed names
// that hold for any input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const LanguageTexts texts = LanguageTexts::parse(input);
    fuzz::Names names = fuzz::namesIn(input);
    // This fixed pair makes the loops run at least once, even when the input yields no names.
    names.sections.push_back("Dravon38");
    names.keys.push_back("11");
    for (const std::string& table : names.sections) {
        for (const std::string& key : names.keys) {
            const auto found = texts.find(table, key);
            if (found)
                fuzz::expect(input.find(*found) != std::string_view::npos, "a text is text of the file");
            const std::string textKey = "@" + table + "." + key;
            const std::string shown = texts.text(textKey);
            // The joined key must split back into the same pair: table "A.B" with key "c" gives
            // "@A.B.c", which also reads as table "A", key "B.c". Dots in the key alone are
            // harmless.
            const bool plainKey = !table.empty() && table.find('.') == std::string::npos && !key.empty();
            if (plainKey)
                fuzz::expect(shown == (found ? *found : textKey), "a text key shows its text, else itself");
        }
    }
    // The input may itself define this entry, so a found text also passes.
    fuzz::expect(texts.text("NoSuchTable.NoSuchKey.x") == "NoSuchTable.NoSuchKey.x" ||
                     texts.find("NoSuchTable", "NoSuchKey.x"),
                 "a missing text shows its key");
    for (int key = 1; key <= 11; ++key) {
        const std::string t = texts.footerText(1000 + key, key);
        // An empty text passes only if an entry exists, for key 11 "1011.11" or "1011", since an
        // entry may be empty.
        fuzz::expect(!t.empty() || texts.find("Footer", std::to_string(1000 + key) + "." + std::to_string(key)) ||
                         texts.find("Footer", std::to_string(1000 + key)),
                     "a footer key without a text shows its number");
    }
    return 0;
}
