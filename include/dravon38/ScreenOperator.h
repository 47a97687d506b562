#pragma once

#include <string>

namespace dravon38 {

/// Who works at the screen, as the host's login knows the operator.
struct ScreenOperator {
    std::string name;        ///< the account's name, kept in every entry of the audit trail; empty: nobody named
    std::string displayName; ///< what the header shows ("Anna Weber"); empty: the name
    int level = -1; ///< the access level the screen acts on, 0 to 9; -1: the panel variable "Ch-1.intern<.passwort>"
};

/// A change the screen asks the host to have signed with the operator's secret
/// (their PIN) before it stores it: a limit edit, in the screen's language.
struct ChangeToSign {
    std::string machine; ///< the machine's designation ("WR1")
    int field = 0;       ///< the setpoint field index k
    std::string what;    ///< the bobbin and the setpoint ("Bobbin 2 · Max. diameter [mm]")
    std::string before;  ///< the limits and level before ("Min=80;Max=120;Pass=3")
    std::string after;   ///< as the operator edited them
};

/// How the host answered.
enum class Signature {
    Signed,    ///< the operator gave the right secret: the change is stored, signed by them
    Refused,   ///< a wrong secret, or none may be given (locked, nobody logged in): nothing is stored
    Cancelled, ///< the operator did not sign: nothing is stored
};

} // namespace dravon38
