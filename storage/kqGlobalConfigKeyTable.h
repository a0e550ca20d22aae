/*
 * Lists every globalconfig.ini key once in an X-macro and expands it twice here. The first
 * expansion makes one kqGlobalConfigKey constant per key in namespace kqConfigKey; the second
 * makes the kqGlobalConfigKeyNames array of bare names in table order. Each expansion uses only a
 * row's section and key and swallows the rest through the variadic tail. Kinds with different
 * argument counts (four for boolean and text, six for integer and floating, three for decimalMark)
 * therefore share one helper macro. kqIsGlobalConfigKey searches that array, at compile time or at
 * run time. Each helper macro is undefined right after use, so it does not reach the files that
 * include this header.
 */
#pragma once
// Every key of globalconfig.ini with its section, type, default and range, in the order in
// which the file is written. The farm's other programs read and write the same file: names
// and sections are part of its format.
//
// KQ_GLOBAL_CONFIG_KEYS(row) expands row(kind, section, key, default...) for each key:
//   row(boolean, section, key, default)
//   row(integer, section, key, default, minimum, maximum)
//   row(floating, section, key, default, minimum, maximum)
//   row(text, section, key, default)      "<UNIhex" tokens of the default are not decoded
//   row(decimalMark, section, key)        the default is the decimal mark of the user's locale
// The key definitions (kqGlobalConfigKeys.cpp) and the constants in kqConfigKey are made from
// this one list, so a key is spelt once and a misspelt key does not compile. The addresses of
// sgUrl and ftUrl are placeholders of a studio's own site at each production-tracking service.

#include <algorithm>
#include <iterator>
#include <string_view>

// clang-format off
#define KQ_GLOBAL_CONFIG_KEYS(row) \
    row(integer, Jobs, jGetProjectNameBy, 4, 0, 4) \
    row(integer, Jobs, jGetProjectNameByDirStart, 4, 1, 10) \
    row(integer, Jobs, jGetProjectNameByDirCount, 1, 1, 5) \
    row(integer, Jobs, jGetProjectNameByDirStart1, 4, 1, 10) \
    row(integer, Jobs, jGetProjectNameByDirCount1, 1, 1, 5) \
    row(integer, Jobs, jGetProjectNameByDirStart2, 4, 1, 10) \
    row(integer, Jobs, jGetProjectNameByDirCount2, 1, 1, 5) \
    row(integer, Jobs, jGetProjectNameByDirStart3, 4, 1, 10) \
    row(integer, Jobs, jGetProjectNameByDirCount3, 1, 1, 5) \
    row(boolean, Jobs, jHistoryDBExport, true) \
    row(integer, Jobs, jHistoryDBDeleteAfterDays, 800, 14, 6000) \
    row(integer, Jobs, jHistoryDBExportName, 0, 0, 3) \
    row(integer, Jobs, jDeleteFinishedAfterDays, 30, 1, 60) \
    row(integer, Jobs, jDeleteFinishedAfterDaysComp, 21, 1, 60) \
    row(integer, Jobs, jDeleteUnFinishedAfterDays, 90, 30, 120) \
    row(integer, Jobs, jDeleteIfNumber, 2000, 100, 50000) \
    row(integer, Jobs, jm_maxCrashesClientDeassign, 5, 1, 40) \
    row(integer, Jobs, jMaxLimitsClientDeassign, 5, 1, 50) \
    row(text, Jobs, jPreferedProjects1, "") \
    row(text, Jobs, jPreferedProjects2, "") \
    row(text, Jobs, jPreferedProjects3, "") \
    row(text, Jobs, jPreferedProjects4, "") \
    row(text, Jobs, jPreferedProjects5, "") \
    row(text, Jobs, jPreferedProjects6, "") \
    row(text, Jobs, jPreferedProjects7, "") \
    row(text, Jobs, jPreferedProjects8, "") \
    row(text, Jobs, jPreferedProjects9, "") \
    row(text, Jobs, jPreferedProjects10, "") \
    row(integer, Jobs, jPreferedProjects1cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects2cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects3cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects4cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects5cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects6cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects7cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects8cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects9cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreferedProjects10cl, 1500, 0, 1500) \
    row(integer, Jobs, jPreviewPriorityIncrease, 30, 10, 100) \
    row(integer, Jobs, jScriptPriorityIncrease, 10, 0, 100) \
    row(boolean, Jobs, jWaitForApprovedMain, false) \
    row(boolean, Jobs, jWaitForApprovedDone, false) \
    row(boolean, Jobs, jDoNotCheckOverwrite, true) \
    row(integer, Jobs, jPrioLvlAmode, 2, 0, 4) \
    row(integer, Jobs, jPrioLvlBmode, 0, 0, 4) \
    row(integer, Jobs, jPrioLvlCmode, 0, 0, 2) \
    row(integer, Jobs, jPrioLvlApmin, 20, 1, 99) \
    row(integer, Jobs, jPrioLvlApmax, 79, 1, 99) \
    row(integer, Jobs, jPrioLvlBpmin, 20, 1, 99) \
    row(integer, Jobs, jPrioLvlBpmax, 79, 1, 99) \
    row(integer, Jobs, jPrioReduceCrash, 1, 0, 20) \
    row(integer, Jobs, jPrioReduceCrashClient, 1, 0, 20) \
    row(boolean, Jobs, jAverageAbortOnReceive, true) \
    row(boolean, Jobs, jAverageAbortAfterFrame, true) \
    row(boolean, Jobs, jAverageAbort, true) \
    row(integer, Jobs, jAverageAbortHourDelay, 6, 1, 24) \
    row(boolean, Jobs, jAbortReservedClientsOnJobReceive, true) \
    row(boolean, Jobs, jEqualExclusivePrio, true) \
    row(boolean, Clients, cAverageClients, false) \
    row(boolean, Clients, cAverageForUser, true) \
    row(boolean, Clients, cAverageAbort, true) \
    row(integer, Clients, cAverageAbortHourDelay, 6, 1, 24) \
    row(integer, Jobs, jGetSSVbySetting, 1, 0, 2) \
    row(integer, Jobs, jGetSSVbyFile, 0, 0, 3) \
    row(text, Jobs, jGetSSVScene, "s") \
    row(text, Jobs, jGetSSVShot, "_sh") \
    row(text, Jobs, jGetSSVVersion, "_v") \
    row(text, Jobs, jGetSSVSceneEnd, "") \
    row(text, Jobs, jGetSSVShotEnd, "") \
    row(text, Jobs, jGetSSVVersionEnd, "") \
    row(integer, Jobs, jGetSSVSceneLength, 0, 0, 9) \
    row(integer, Jobs, jGetSSVShotLength, 0, 0, 9) \
    row(integer, Jobs, jChunkSize, 0, 0, 1) \
    row(boolean, Jobs, jPrivilegLoggedIn, true) \
    row(integer, Jobs, jJobDataLocation, 0, 0, 1) \
    row(text, Jobs, jJobDataLocationExclude, "kqCommand;Execute") \
    row(integer, Jobs, jDeferMode, 10, 2, 99) \
    row(boolean, Jobs, jPostscriptOSRestriction, true) \
    row(integer, Clients, cLocTex_LeaveFreeSpaceMB, 4000, 200, 100000) \
    row(integer, Clients, cLocTex_maxDaysToKeep, 30, 2, 150) \
    row(integer, Clients, cLocScenes_maxDaysToKeep, 3, 1, 30) \
    row(integer, Clients, cfgcMaxClientsInFileCached, 1, 1, 999) \
    row(boolean, Clients, cfgcDisableKQEnv, false) \
    row(boolean, Clients, cWinUseDeprecatesCoreReduction, false) \
    row(integer, Clients, cPresetNewConfig, 2, 0, 4) \
    row(integer, Clients, cPresetNewUNC, 0, 0, 4) \
    row(integer, Clients, cShellType, 1, 0, 1) \
    row(boolean, Website, wCreateWebsite, false) \
    row(boolean, Website, wCreateStats, true) \
    row(boolean, Website, wCreateJpegs, true) \
    row(boolean, Website, wCreateGlobalIndex, false) \
    row(boolean, Website, wCreateUserIndex, false) \
    row(boolean, Website, wCreateProjectIndex, false) \
    row(boolean, Website, wCreateHtAccess, false) \
    row(text, Website, wCreateHtAccessPath, "") \
    row(boolean, Website, wJpegsMultiplyAlpha, false) \
    row(integer, Website, wCacheFrameLimit, 2500, 0, 5000) \
    row(boolean, Website, wCacheApp3D, true) \
    row(boolean, Website, wCacheAppArchive, true) \
    row(boolean, Website, wCacheAppComp, false) \
    row(boolean, Email, eSendEmails, false) \
    row(integer, Email, eStatusMinuteDelay, 180, 30, 10080) \
    row(integer, Email, eErrorMinuteDelay, 30, 10, 10080) \
    row(boolean, Email, eSendStatus, true) \
    row(boolean, Email, eSendError, true) \
    row(text, Email, eSmtpServer, "") \
    row(integer, Email, eSmtpServerPort, 25, 1, 20000) \
    row(integer, Email, eAuthType, 1, 0, 10) \
    row(integer, Email, eSecurityType, 0, 0, 2) \
    row(text, Email, eAuthAccount, "") \
    row(text, Email, eAuthPass, "") \
    row(boolean, Email, eEmailFromDomain, false) \
    row(boolean, Email, eDomainEmailStatus, false) \
    row(boolean, Email, eDomainEmailError, true) \
    row(text, Email, eDomainEmail, "") \
    row(boolean, FTP, fFtpUpload, false) \
    row(text, FTP, fServer, "") \
    row(integer, FTP, fServerPort, 21, 1, 20000) \
    row(text, FTP, fUser, "") \
    row(text, FTP, fPass, "") \
    row(integer, FTP, fProxyType, 0, 0, 1) \
    row(boolean, FTP, fProxyHttp, false) \
    row(text, FTP, fProxyServer, "") \
    row(text, FTP, fProxyUser, "") \
    row(text, FTP, fProxyPass, "") \
    row(integer, FTP, fProxyPort, 21, 1, 20000) \
    row(text, FTP, fPath, "") \
    row(boolean, FTP, fUploadGlobalTables, true) \
    row(boolean, FTP, fUploadProjectTables, true) \
    row(boolean, FTP, fUploadUserTables, true) \
    row(boolean, FTP, fUploadJobSites, true) \
    row(boolean, FTP, fUploadImgStats, true) \
    row(boolean, FTP, fUploadImgRGBsmall, true) \
    row(boolean, FTP, fUploadImgRGB, false) \
    row(boolean, FTP, fUploadImgAlpha, false) \
    row(boolean, FTP, fUploadQuicktimes, false) \
    row(boolean, FTP, fNoHtDelete, false) \
    row(boolean, Server, sMultiUserFileServerLogin, false) \
    row(boolean, Server, sMultiUserFileServerLoginProject, false) \
    row(boolean, Server, sMultiUserFileServerLoginDriveOnly, false) \
    row(integer, Server, sDailyExecuteTime, 7, 0, 23) \
    row(integer, Server, sJobSendDelayNew, 0, 0, 300) \
    row(integer, Server, sWOL_ClientNeedLimit, 3, 1, 50) \
    row(integer, Server, sWOL_WaitBetweenWOLTime, 10, 1, 180) \
    row(integer, Server, nServerOS, 0, 0, 6) \
    row(text, Server, nServerOSInfo, "") \
    row(integer, Server, sFrameCheckmode, 0, 0, 1) \
    row(text, NetWork, nServerName, "") \
    row(text, NetWork, nServerMACAddress, "") \
    row(text, NetWork, nServerIP1, "") \
    row(text, NetWork, nServerIP2, "") \
    row(text, NetWork, nServerIP3, "") \
    row(text, NetWork, nBackupServerName, "") \
    row(text, NetWork, nBackupServerIP1, "") \
    row(text, NetWork, nBackupServerIP2, "") \
    row(text, NetWork, nBackupServerIP3, "") \
    row(text, NetWork, nKQServerAdapter, "*ANY*") \
    row(integer, NetWork, nClientConnectPSec, 30, 5, 120) \
    row(integer, NetWork, nKQServerPort, 7773, 10, 30000) \
    row(boolean, NetWork, nUseServerIP, true) \
    row(integer, NetWork, sWOL_Port, 9, 5, 32000) \
    row(text, NetWork, sWOL_Subnet, "255.255.255.0") \
    row(boolean, NetWork, sWOL_TypeBroadCast, false) \
    row(boolean, NetWork, sWOL_TypeIP, false) \
    row(boolean, NetWork, sWOL_TypeDirectedSubnet, true) \
    row(text, NetWork, nAuthWhiteList, "") \
    row(boolean, NetWork, nTCPRequiresAuth, false) \
    row(boolean, User, lockClientClose, true) \
    row(boolean, User, lockKQConfig, false) \
    row(boolean, User, encodePreview, false) \
    row(boolean, User, hideJobsIfNoFolderAccess, false) \
    row(floating, Misc, cfgCost, 0.0f, 0.0f, 1000.0f) \
    row(floating, Misc, cfgCostF, 0.05f, 0.000001f, 1000.0f) \
    row(text, Misc, cfgCostDisplay, "<UNIhex20ac>") \
    row(integer, Misc, VideoPreview, 0, 0, 3) \
    row(integer, Misc, VideoFull, 0, 0, 3) \
    row(integer, Misc, UIcolor, 0, 0, 1) \
    row(integer, Misc, FontWin, 8, 5, 20) \
    row(integer, Misc, FontWinSmall, 7, 5, 20) \
    row(integer, Misc, FontLx, 8, 5, 20) \
    row(integer, Misc, FontLxSmall, 7, 5, 20) \
    row(integer, Misc, FontOsx, 11, 5, 20) \
    row(integer, Misc, FontOsxSmall, 10, 5, 20) \
    row(integer, Misc, ConfigVersionMajor, 8, 0, 99) \
    row(integer, Misc, ConfigVersionMinor, 0, 0, 99) \
    row(boolean, Misc, Exr20, true) \
    row(boolean, ShotGun, sgEnable, false) \
    row(text, ShotGun, sgPythonPathWin, "<KQ_ROOT>\\plugins\\python_modules\\shotgun_api3\\") \
    row(text, ShotGun, sgPythonPathLx, "<KQ_ROOT>/plugins/python_modules/shotgun_api3/") \
    row(text, ShotGun, sgPythonPathMac, "<KQ_ROOT>/plugins/python_modules/shotgun_api3/") \
    row(text, ShotGun, sgAuthKey, "") \
    row(text, ShotGun, sgKQName, "korvaqViewer") \
    row(text, ShotGun, sgEntityJob, "CustomEntity01") \
    row(text, ShotGun, sgEntitySubmit, "CustomEntity02") \
    row(text, ShotGun, sgUrl, "https://yourstudio.example.com/shotgun") \
    row(text, ShotGun, sgProxy, "") \
    row(integer, ShotGun, sgProxyPort, 3128, 1, 20000) \
    row(text, ShotGun, sgProxyUser, "") \
    row(text, ShotGun, sgProxyPass, "") \
    row(boolean, ShotGun, sgProxyNoKQServer, false) \
    row(boolean, FTrack, ftEnable, false) \
    row(text, FTrack, ftUrl, "https://yourstudio.example.com/ftrack") \
    row(text, FTrack, ftUser, "MyUser") \
    row(text, FTrack, ftAPIKey, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx") \
    row(text, FTrack, ftPythonPathWin, "<KQ_ROOT>\\plugins\\python_modules\\ftrack_api\\") \
    row(text, FTrack, ftPythonPathLx, "<KQ_ROOT>/plugins/python_modules/ftrack_api/") \
    row(text, FTrack, ftPythonPathMac, "<KQ_ROOT>/plugins/python_modules/ftrack_api/") \
    row(integer, Cloud, clArmConnectorPort, 55555, 20, 65535) \
    row(boolean, Cloud, clDisableClearPasswords, false) \
    row(decimalMark, Misc, cfgLocalDecimalMark) \
    row(text, UNC, uUsername, "") \
    row(text, UNC, uPass, "") \
    row(boolean, UNC, UNCToPath, false) \
    row(boolean, UNC, NoDriveToUNC, false) \
    row(text, UNC, UNCuserB, "") \
    row(text, UNC, UNCpassB, "") \
    row(text, UNC, UNCdomainB, "") \
    row(text, UNC, UNCMountLX, "noperm,file_mode=<rights>,dir_mode=<rights><user ,user=<user>,password=<pass><domain ,domain=<domain>>>,uid=<ClientUser>,gid=wheel") \
    row(text, UNC, UNCMountOSX, "noperm,file_mode=<rights>,dir_mode=<rights><user ,user=<user>,password=<pass><domain ,domain=<domain>>>,uid=<ClientUser>,gid=wheel") \
    row(integer, UNC, UNCMountLXRight, 0, 0, 2) \
    row(integer, UNC, UNCMountOSXRight, 0, 0, 2) \
    row(text, UNC, UNCMountNFSLX, "soft,timeo=20,intr,tcp,wsize=1048576,rsize=1048576,vers=3,async,rw") \
    row(text, UNC, UNCMountNFSOSX, "soft,timeo=20,intr,tcp,wsize=1048576,rsize=1048576,vers=3,async,rw") \
    row(boolean, Misc, FolderRightsOutfolder, false) \
    row(boolean, Misc, FolderRightsJobdata, true) \
    row(boolean, Misc, FolderRightsStats, true) \
    row(boolean, Misc, FolderRightsDebug, true)
// clang-format on

// A key of globalconfig.ini and the section it is written in.
struct kqGlobalConfigKey {
    // The section token made into text, such as "Jobs". Sections cannot be derived from a key's
    // prefix: jGetSSVbySetting sits in Jobs among Clients rows, nServerOS in Server and sWOL_Port
    // in NetWork. Both pointers refer to string literals, so they stay valid for the whole
    // program.
    const char* section;
    // The same token serves as the C++ constant's name and as the key written to the file, so
    // renaming the constant renames the key in globalconfig.ini.
    const char* name;
};

namespace kqConfigKey {
// Example: row(integer, Jobs, jChunkSize, 0, 0, 1) becomes inline constexpr kqGlobalConfigKey
// jChunkSize{"Jobs", "jChunkSize"}. Defaults, minimums and maximums are not used by this
// expansion. Because the constants are inline, every translation unit shares one object per key.
#define KQ_GLOBAL_CONFIG_KEY_CONSTANT(kind, section, key, ...) inline constexpr kqGlobalConfigKey key{#section, #key};
// Every key must be a distinct valid identifier, since each becomes a constant in this namespace:
// a repeated row would fail to compile here.
KQ_GLOBAL_CONFIG_KEYS(KQ_GLOBAL_CONFIG_KEY_CONSTANT)
#undef KQ_GLOBAL_CONFIG_KEY_CONSTANT
}  // namespace kqConfigKey

// Each name is followed by a comma; the array's brace list accepts the final one.
#define KQ_GLOBAL_CONFIG_KEY_NAME(kind, section, key, ...) #key,
// The array's size comes from the number of rows, and its order is the table's:
// kqGlobalConfigKeyNames[0] is "jGetProjectNameBy".
inline constexpr std::string_view kqGlobalConfigKeyNames[] = {KQ_GLOBAL_CONFIG_KEYS(KQ_GLOBAL_CONFIG_KEY_NAME)};
#undef KQ_GLOBAL_CONFIG_KEY_NAME

// True when the text is the name of a key of the table, spelt exactly so.
constexpr bool kqIsGlobalConfigKey(std::string_view name) {
    // Linear, exact, case-sensitive search over all names; std::end is the past-the-end position
    // returned when nothing matches. "jChunkSize" gives true and "jchunksize" gives false. Only
    // names are compared, never sections. Being constexpr, the function can be used in
    // static_assert.
    return std::ranges::find(kqGlobalConfigKeyNames, name) != std::end(kqGlobalConfigKeyNames);
}
