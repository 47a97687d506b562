#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravon38 {

// A setting that names a secret may name a credential the service manager
// hands the panel instead of a file: "credential:link-password" is the file
// $CREDENTIALS_DIRECTORY/link-password (systemd's LoadCredential=), which
// only the panel's own user can read, so the secret itself can stay readable
// by root alone. Used for the link's PasswordFile and any other secret file
// a setting names.
inline constexpr std::string_view CredentialPrefix = "credential:";

// The file of a setting that names a credential; nothing for any other
// setting (a file name). Throws PlatformError (76) naming the setting when
// $CREDENTIALS_DIRECTORY is not set (the panel was not started with the
// credential) or the credential's name is empty or not a plain file name.
std::optional<std::string> credentialFile(std::string_view setting);

} // namespace dravon38
