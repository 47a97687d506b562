#pragma once

#include "platform/accounts/SecretText.h"
#include "platform/files/FileBaseFolders.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// dravon38-users: the operator accounts of a file base (Dravon38\Users.db),
// each change an entry in the file base's audit trail naming who made it.
namespace dravon38::userstool {

// Reads one PIN the operator types; prompt says which ("PIN", "PIN again").
// Nothing when there is no more input.
using PinInput = std::function<std::optional<accounts::SecretText>(const char* prompt)>;

// What the tool needs of the system besides its arguments.
struct Environment {
    PinInput pins;          // the PIN typed without --pin-file
    std::string systemUser; // who runs it, for the trail without --by
    FileBaseFolders places; // the file base without --base, --config, --state, --data
};

// Runs one command (arguments without the program name). Results go to out,
// each failure as one line to err. Returns the exit status: 0 done, 1 refused
// (no such account, a name or badge taken, a PIN not accepted, the file or
// the trail not writable), 2 wrong call.
int run(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err);

// The PIN in a file: its first line, the file a regular one that neither
// group nor others may read or write. Throws PlatformError saying what is wrong.
accounts::SecretText pinFromFile(const std::string& path);

} // namespace dravon38::userstool
