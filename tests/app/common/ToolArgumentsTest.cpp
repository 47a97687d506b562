/*
 * Drives readArguments with handlers that record their calls, so that a table row can state both
 * what was called and in which order. Refusals arrive as a thrown WrongUse, whose text is compared
 * too, and the places and the command are read out once the reading is over. A separate test has a
 * handler throw the refusal itself.
 */
#include "app/common/ToolArguments.h"
#include "app/common/FileBaseOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dravon38::tools::ArgumentRules;
using dravon38::tools::ArgumentsRead;
using dravon38::tools::FileBaseChoice;
using dravon38::tools::readArguments;
using dravon38::tools::WrongUse;

// What a tool does with its plain words.
enum class Words {
    Operands,           // each goes to the word handler
    CommandAndOperands, // the first is the command, the others go to the word handler
    CommandAlone,       // the first is the command, and nothing may follow it
};

struct ReadCase {
    const char* name;
    std::vector<std::string> given;
    // What the handlers were called with, in order (the command last), and the refusal's text.
    std::vector<std::string> calls;
    // Empty where no refusal is expected. A refused row still lists the calls made before it,
    // since handlers run during the reading and are not undone.
    std::string refusal;
    // A row that writes {} here gets the enumerator of value zero, not this default. Such rows
    // pass only while that enumerator is All.
    ArgumentsRead end = ArgumentsRead::All;
    // {} in a row means Operands, because it is the first enumerator; reordering Words would
    // silently change those rows.
    Words words = Words::Operands;
    bool dashIsWord = false;
    // False hands the rules no FileBaseChoice, and --base is then refused as an unknown option.
    bool places = true;
};

class ReadArguments : public ::testing::TestWithParam<ReadCase> {};

// The rules of a tool with two options, a flag and the file-base options;
// every call of a handler is written down, and where the places went.
TEST_P(ReadArguments, CallsTheHandlersInTheArgumentsOrder)
{
    const ReadCase& c = GetParam();
    FileBaseChoice places;
    std::string command;
    std::vector<std::string> calls;
    // Designated initialisers have to follow the order in which ArgumentRules declares its
    // members. A null command means that the first plain word is an operand like the others.
    ArgumentRules rules{.places = c.places ? &places : nullptr,
                        .options = {"--csv", "--machine"},
                        .flags = {"--must-change"},
                        .dashIsWord = c.dashIsWord,
                        .option = [&](const std::string& o, const std::string& v) { calls.push_back(o + " " + v); },
                        .flag = [&](const std::string& f) { calls.push_back(f); },
                        .command = c.words == Words::Operands ? nullptr : &command};
    // With no word handler, a word after the command is refused: list verify gives the command
    // list and then "unexpected argument 'verify'".
    if (c.words != Words::CommandAlone)
        rules.word = [&](const std::string& w) { calls.push_back("word " + w); };
    std::string refusal;
    // readArguments returns nothing when it throws, so refused rows see this starting value.
    ArgumentsRead end = ArgumentsRead::All;
    try {
        end = readArguments(c.given, rules);
    } catch (const WrongUse& w) {
        refusal = w.text;
    }
    // Places are asked for after the reading, so their entry follows the words even when the
    // option came first: --state /srv/state list gives "word list", then "state /srv/state".
    if (places.given())
        calls.push_back("state " + places.folders({}).state.string());
    // An empty command counts as none. In the row with "" before list, the empty word does not use
    // up the command's place, and list becomes the command.
    if (!command.empty())
        calls.push_back("command " + command);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(end, c.end);
}

// An option takes the next argument as its value whatever it looks like: --machine --csv is one
// option with the value --csv, and --machine --version does not ask for the version. Elsewhere
// --version and --help end the reading at once, so a wrong --all after --version goes unnoticed
// while one before it is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadArguments,
    ::testing::Values(
        ReadCase{"Nothing", {}, {}, ""},
        ReadCase{"WordsInTheirOrder", {"set-level", "carl", "5"}, {"word set-level", "word carl", "word 5"}, ""},
        ReadCase{"FlagBetweenOptions",
                 {"--csv", "out.csv", "--must-change", "--machine", "2", "export"},
                 {"--csv out.csv", "--must-change", "--machine 2", "word export"},
                 ""},
        ReadCase{"ValueMayLookLikeAnOption", {"--csv", "-", "--machine", "--csv"}, {"--csv -", "--machine --csv"}, ""},
        ReadCase{"ValueMissingAtTheEnd", {"export", "--csv"}, {"word export"}, "--csv needs a value"},
        ReadCase{"FileBaseOptionToThePlaces", {"--state", "/srv/state", "list"}, {"word list", "state /srv/state"}, ""},
        ReadCase{"FileBaseOptionMissingItsValue", {"list", "--base"}, {"word list"}, "--base needs a value"},
        ReadCase{"FileBaseOptionWithAnEmptyFolder", {"--base", "", "list"}, {}, "--base needs a folder"},
        ReadCase{"FileBaseOptionUnknownWithoutPlaces",
                 {"--base", "/srv"},
                 {},
                 "unknown option '--base'",
                 {},
                 {},
                 false,
                 false},
        ReadCase{"UnknownOptionStopsTheReading", {"list", "--all", "more"}, {"word list"}, "unknown option '--all'"},
        ReadCase{"UnknownShortOption", {"-x"}, {}, "unknown option '-x'"},
        ReadCase{"EndOfOptionsIsUnknown", {"--", "list"}, {}, "unknown option '--'"},
        ReadCase{"LoneDashIsAnOption", {"list", "-"}, {"word list"}, "unknown option '-'"},
        ReadCase{"LoneDashIsAWordWhereTheToolSaysSo", {"list", "-"}, {"word list", "word -"}, "", {}, {}, true},
        ReadCase{"EmptyArgumentIsAWord", {""}, {"word "}, ""},
        ReadCase{"VersionEndsTheReading", {"list", "--version", "--all"}, {"word list"}, "", ArgumentsRead::Version},
        ReadCase{"HelpEndsTheReading", {"--help", "--csv"}, {}, "", ArgumentsRead::Help},
        ReadCase{"ShortHelp", {"-h"}, {}, "", ArgumentsRead::Help},
        ReadCase{"WrongCallBeforeVersionIsRefused", {"--all", "--version"}, {}, "unknown option '--all'"},
        ReadCase{"VersionAsAValueIsAValue", {"--machine", "--version"}, {"--machine --version"}, ""},
        ReadCase{"CommandThenOperands",
                 {"set-level", "carl", "5"},
                 {"word carl", "word 5", "command set-level"},
                 "",
                 {},
                 Words::CommandAndOperands},
        ReadCase{"CommandAfterOptions",
                 {"--machine", "2", "list"},
                 {"--machine 2", "command list"},
                 "",
                 {},
                 Words::CommandAlone},
        ReadCase{"SecondCommandIsUnexpected",
                 {"list", "verify"},
                 {"command list"},
                 "unexpected argument 'verify'",
                 {},
                 Words::CommandAlone},
        ReadCase{"NoCommandGiven", {"--csv", "-"}, {"--csv -"}, "no command given", {}, Words::CommandAndOperands},
        ReadCase{"EmptyWordIsNoCommand", {"", "list"}, {"command list"}, "", {}, Words::CommandAlone},
        ReadCase{"NoCommandNeededForTheVersion", {"--version"}, {}, "", ArgumentsRead::Version, Words::CommandAlone}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A refusal thrown inside a handler has to reach the caller with its text unchanged.
TEST(ReadArguments, RefusalOfAHandlerStopsTheReading)
{
    std::vector<std::string> words;
    const ArgumentRules rules{.word = [&](const std::string& w) {
        if (w == "bad")
            throw WrongUse{"no bad word"};
        // Reached for accepted words only, so the list shows how far the reading got: good is
        // kept, bad throws, and later must not appear.
        words.push_back(w);
    }};
    try {
        (void)readArguments({"good", "bad", "later"}, rules);
        // Without this the test would pass when no exception is thrown, as the check of the text
        // sits in the catch block.
        ADD_FAILURE() << "the bad word was taken";
    } catch (const WrongUse& w) {
        EXPECT_EQ(w.text, "no bad word");
    }
    EXPECT_EQ(words, std::vector<std::string>{"good"});
}

} // namespace
