#pragma once
// The one-byte data type of a message: which record the data block carries.

#include <QString>
#include <cstdint>

enum _KQN_TCP_DataType : uint8_t {
    dtNone = 0,
    dtClientSingle = 1,
    dtClientMulti = 2,
    dtJobBasicsNew = 3,
    dtJobSubmitter = 4,
    dtJobSettingSend = 5,
    dtJobCommandSend = 6,
    dtCommands = 7,
    dtString250 = 8,
    dtString8_250 = 9,
    dtStatusID = 10,
    dtControlListRequest = 11,
    dtControlList = 12,
    dtClientCommandSend = 13,
    dtClientAssignList = 14,
    dtByteArray = 15,
    dtEPGameGlobals = 16,
    dtClientUserMessage = 17,
    dtClientUserMessageSend = 18,
    dtClientStatusMultiRequest = 19,
    dtUserListRequest = 20,
    dtUserList = 21,
    dtUserModify = 22,
    dtGlobalInfoRequest = 23,
    dtGlobalInfo = 24,
    dtJobListRequest = 25,
    dtJobList = 26,
    dtJobSend = 27,
    dtDeprecatedCloudConnectorStatus = 28,
    dtCloudConnectorServerInfo = 29,
    dtCloudConnectorServiceConfig = 30,
    dtCloudConnectorClientStatusArray = 31,
    dtCombinedConfig = 32,
    dtSingleClientConfig = 33,
    dtGlobalConfig = 34,
    dtFrameStats = 37,
    dtVerifyAuth = 38,
};

// The name logs and error texts show; a value without a name is "Unknown #" and the
// byte read as a signed number ("Unknown #-56" for 200).
QString dataTypeName(uint8_t type);
