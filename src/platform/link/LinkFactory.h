#pragma once

#include "platform/Services.h"
#include "platform/link/LinkSettings.h"
#include "platform/link/MachineLink.h"
#include "platform/link/modbus/ModbusPoller.h"
#include "platform/link/mqtt/MqttSession.h"

#include <memory>
#include <string_view>

namespace dravon38 {

// The session settings of an MQTT client from link settings: broker, TLS
// files, user and the password read from its file, client id (role names the
// kind of client in a made-up id: "panel", "tool", "machine"), keep-alive and
// connect timeout. Throws PlatformError (30030) when the settings cannot make
// a link, LinkRefused when the password file is refused.
MqttSessionSettings mqttSessionSettings(const LinkSettings& settings, std::string_view role);

// The poller settings of a Modbus link from the link settings: the write,
// response and connect timeouts and the poll period.
modbus::PollerSettings modbusPollerSettings(const LinkSettings& settings);

// The machine link the settings name (MQTT for mqtt:// and mqtts://, Modbus
// TCP with the tag map of settings.mapFile for modbus://), not started.
// reporter may be null and must outlive the link. Throws as above, and
// LinkRefused naming the file and every line that is wrong for a tag map
// that is missing or malformed (the first of them for the screen).
std::unique_ptr<MachineLink> makeMachineLink(const LinkSettings& settings, Fehlermelder* reporter,
                                             std::string_view role = "panel");

} // namespace dravon38
