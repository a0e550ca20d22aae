/*
 * Maps a message's one-byte data type to the name that logs and error texts print, through a table
 * indexed by the type's value.
 */
#include "kqDataType.h"

#include <array>

namespace {

// Indexed by the type value; null where a value has no name.
constexpr std::array<const char*, 39> typeNames{
    "None", "ClientSingle", "ClientMulti", "JobBasicsNew", "JobSubmitter", "JobSettingSend",
    "JobCommandSend", "commands", "_kqString_250", "_kqString8_250", "StatusID", "ControlListRequest",
    "ControlList", "ClientCommandSend", "ClientAssignList", "ByteArray", "EPGameGlobals",
    "ClientUserMessage", "ClientUserMessageSend", "ClientStatusMultiRequest", "UserListRequest",
    "UserList", "UserModify", "GlobalInfoRequest", "GlobalInfo", "JobListRequest", "JobList", "JobSend",
    "_DEPRECATED_CloudConnectorStatus", "CloudConnector_ServerInfo", "CloudConnector_ServiceConfig",
    "CloudConnector_ClientStatusArray", "CombinedConfig", "SingleClientConfig", "GlobalConfig",
    nullptr, nullptr, "FrameStats", "VerifyAuth"};

}  // namespace

QString dataTypeName(uint8_t type) {
    // Values of 39 and above, and 35 and 36 (the null entries), fall through to "Unknown #". The
    // byte is read as signed, so 200 prints -56 while 35 prints 35.
    if (type < typeNames.size() && typeNames[type]) return QString::fromLatin1(typeNames[type]);
    return QStringLiteral("Unknown #%1").arg(int(int8_t(type)));
}
