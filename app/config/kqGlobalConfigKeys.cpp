// Every key of globalconfig.ini with its section, type, default and range, in the order
// of the table (which is also the order in which the file is written). The farm's other
// programs read and write the same file: names and sections are part of its format.

#include "kqGlobalConfig.h"
#include "kqGlobalConfigKeys.h"

#include "kqStringQt.h"

#include <QLocale>
#include <cstring>

namespace {

enum class KeyKind { boolean, text, integer, floating, decimalMark };

struct KeyDefinition {
    const char* section;
    const char* key;
    KeyKind kind;
    const char* text;
    qint32 value;
    qint32 minimum;
    qint32 maximum;
    float floatValue;
    float floatMinimum;
    float floatMaximum;
};

constexpr KeyDefinition boolKey(const char* section, const char* key, bool value) {
    return {section, key, KeyKind::boolean, nullptr, value, 0, 0, 0, 0, 0};
}
constexpr KeyDefinition intKey(const char* section, const char* key, qint32 value, qint32 minimum, qint32 maximum) {
    return {section, key, KeyKind::integer, nullptr, value, minimum, maximum, 0, 0, 0};
}
constexpr KeyDefinition floatKey(const char* section, const char* key, float value, float minimum, float maximum) {
    return {section, key, KeyKind::floating, nullptr, 0, 0, 0, value, minimum, maximum};
}
constexpr KeyDefinition textKey(const char* section, const char* key, const char* value) {
    return {section, key, KeyKind::text, value, 0, 0, 0, 0, 0, 0};
}
// The default is the decimal mark of the user's locale.
constexpr KeyDefinition decimalMarkKey(const char* section, const char* key) {
    return {section, key, KeyKind::decimalMark, nullptr, 0, 0, 0, 0, 0, 0};
}

// Placeholders of a studio's own site at each production-tracking service.
constexpr char sgUrlPlaceholder[] = "https://yourstudio.example.com/shotgun";
constexpr char ftUrlPlaceholder[] = "https://yourstudio.example.com/ftrack";

constexpr KeyDefinition keyDefinitions[] = {
    intKey("Jobs", "jGetProjectNameBy", 4, 0, 4),
    intKey("Jobs", "jGetProjectNameByDirStart", 4, 1, 10),
    intKey("Jobs", "jGetProjectNameByDirCount", 1, 1, 5),
    intKey("Jobs", "jGetProjectNameByDirStart1", 4, 1, 10),
    intKey("Jobs", "jGetProjectNameByDirCount1", 1, 1, 5),
    intKey("Jobs", "jGetProjectNameByDirStart2", 4, 1, 10),
    intKey("Jobs", "jGetProjectNameByDirCount2", 1, 1, 5),
    intKey("Jobs", "jGetProjectNameByDirStart3", 4, 1, 10),
    intKey("Jobs", "jGetProjectNameByDirCount3", 1, 1, 5),
    boolKey("Jobs", "jHistoryDBExport", true),
    intKey("Jobs", "jHistoryDBDeleteAfterDays", 800, 14, 6000),
    intKey("Jobs", "jHistoryDBExportName", 0, 0, 3),
    intKey("Jobs", "jDeleteFinishedAfterDays", 30, 1, 60),
    intKey("Jobs", "jDeleteFinishedAfterDaysComp", 21, 1, 60),
    intKey("Jobs", "jDeleteUnFinishedAfterDays", 90, 30, 120),
    intKey("Jobs", "jDeleteIfNumber", 2000, 100, 50000),
    intKey("Jobs", "jm_maxCrashesClientDeassign", 5, 1, 40),
    intKey("Jobs", "jMaxLimitsClientDeassign", 5, 1, 50),
    textKey("Jobs", "jPreferedProjects1", ""),
    textKey("Jobs", "jPreferedProjects2", ""),
    textKey("Jobs", "jPreferedProjects3", ""),
    textKey("Jobs", "jPreferedProjects4", ""),
    textKey("Jobs", "jPreferedProjects5", ""),
    textKey("Jobs", "jPreferedProjects6", ""),
    textKey("Jobs", "jPreferedProjects7", ""),
    textKey("Jobs", "jPreferedProjects8", ""),
    textKey("Jobs", "jPreferedProjects9", ""),
    textKey("Jobs", "jPreferedProjects10", ""),
    intKey("Jobs", "jPreferedProjects1cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects2cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects3cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects4cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects5cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects6cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects7cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects8cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects9cl", 1500, 0, 1500),
    intKey("Jobs", "jPreferedProjects10cl", 1500, 0, 1500),
    intKey("Jobs", "jPreviewPriorityIncrease", 30, 10, 100),
    intKey("Jobs", "jScriptPriorityIncrease", 10, 0, 100),
    boolKey("Jobs", "jWaitForApprovedMain", false),
    boolKey("Jobs", "jWaitForApprovedDone", false),
    boolKey("Jobs", "jDoNotCheckOverwrite", true),
    intKey("Jobs", "jPrioLvlAmode", 2, 0, 4),
    intKey("Jobs", "jPrioLvlBmode", 0, 0, 4),
    intKey("Jobs", "jPrioLvlCmode", 0, 0, 2),
    intKey("Jobs", "jPrioLvlApmin", 20, 1, 99),
    intKey("Jobs", "jPrioLvlApmax", 79, 1, 99),
    intKey("Jobs", "jPrioLvlBpmin", 20, 1, 99),
    intKey("Jobs", "jPrioLvlBpmax", 79, 1, 99),
    intKey("Jobs", "jPrioReduceCrash", 1, 0, 20),
    intKey("Jobs", "jPrioReduceCrashClient", 1, 0, 20),
    boolKey("Jobs", "jAverageAbortOnReceive", true),
    boolKey("Jobs", "jAverageAbortAfterFrame", true),
    boolKey("Jobs", "jAverageAbort", true),
    intKey("Jobs", "jAverageAbortHourDelay", 6, 1, 24),
    boolKey("Jobs", "jAbortReservedClientsOnJobReceive", true),
    boolKey("Jobs", "jEqualExclusivePrio", true),
    boolKey("Clients", "cAverageClients", false),
    boolKey("Clients", "cAverageForUser", true),
    boolKey("Clients", "cAverageAbort", true),
    intKey("Clients", "cAverageAbortHourDelay", 6, 1, 24),
    intKey("Jobs", "jGetSSVbySetting", 1, 0, 2),
    intKey("Jobs", "jGetSSVbyFile", 0, 0, 3),
    textKey("Jobs", "jGetSSVScene", "s"),
    textKey("Jobs", "jGetSSVShot", "_sh"),
    textKey("Jobs", "jGetSSVVersion", "_v"),
    textKey("Jobs", "jGetSSVSceneEnd", ""),
    textKey("Jobs", "jGetSSVShotEnd", ""),
    textKey("Jobs", "jGetSSVVersionEnd", ""),
    intKey("Jobs", "jGetSSVSceneLength", 0, 0, 9),
    intKey("Jobs", "jGetSSVShotLength", 0, 0, 9),
    intKey("Jobs", "jChunkSize", 0, 0, 1),
    boolKey("Jobs", "jPrivilegLoggedIn", true),
    intKey("Jobs", "jJobDataLocation", 0, 0, 1),
    textKey("Jobs", "jJobDataLocationExclude", "kqCommand;Execute"),
    intKey("Jobs", "jDeferMode", 10, 2, 99),
    boolKey("Jobs", "jPostscriptOSRestriction", true),
    intKey("Clients", "cLocTex_LeaveFreeSpaceMB", 4000, 200, 100000),
    intKey("Clients", "cLocTex_maxDaysToKeep", 30, 2, 150),
    intKey("Clients", "cLocScenes_maxDaysToKeep", 3, 1, 30),
    intKey("Clients", "cfgcMaxClientsInFileCached", 1, 1, 999),
    boolKey("Clients", "cfgcDisableKQEnv", false),
    boolKey("Clients", "cWinUseDeprecatesCoreReduction", false),
    intKey("Clients", "cPresetNewConfig", 2, 0, 4),
    intKey("Clients", "cPresetNewUNC", 0, 0, 4),
    intKey("Clients", "cShellType", 1, 0, 1),
    boolKey("Website", "wCreateWebsite", false),
    boolKey("Website", "wCreateStats", true),
    boolKey("Website", "wCreateJpegs", true),
    boolKey("Website", "wCreateGlobalIndex", false),
    boolKey("Website", "wCreateUserIndex", false),
    boolKey("Website", "wCreateProjectIndex", false),
    boolKey("Website", "wCreateHtAccess", false),
    textKey("Website", "wCreateHtAccessPath", ""),
    boolKey("Website", "wJpegsMultiplyAlpha", false),
    intKey("Website", "wCacheFrameLimit", 2500, 0, 5000),
    boolKey("Website", "wCacheApp3D", true),
    boolKey("Website", "wCacheAppArchive", true),
    boolKey("Website", "wCacheAppComp", false),
    boolKey("Email", "eSendEmails", false),
    intKey("Email", "eStatusMinuteDelay", 180, 30, 10080),
    intKey("Email", "eErrorMinuteDelay", 30, 10, 10080),
    boolKey("Email", "eSendStatus", true),
    boolKey("Email", "eSendError", true),
    textKey("Email", "eSmtpServer", ""),
    intKey("Email", "eSmtpServerPort", 25, 1, 20000),
    intKey("Email", "eAuthType", 1, 0, 10),
    intKey("Email", "eSecurityType", 0, 0, 2),
    textKey("Email", "eAuthAccount", ""),
    textKey("Email", "eAuthPass", ""),
    boolKey("Email", "eEmailFromDomain", false),
    boolKey("Email", "eDomainEmailStatus", false),
    boolKey("Email", "eDomainEmailError", true),
    textKey("Email", "eDomainEmail", ""),
    boolKey("FTP", "fFtpUpload", false),
    textKey("FTP", "fServer", ""),
    intKey("FTP", "fServerPort", 21, 1, 20000),
    textKey("FTP", "fUser", ""),
    textKey("FTP", "fPass", ""),
    intKey("FTP", "fProxyType", 0, 0, 1),
    boolKey("FTP", "fProxyHttp", false),
    textKey("FTP", "fProxyServer", ""),
    textKey("FTP", "fProxyUser", ""),
    textKey("FTP", "fProxyPass", ""),
    intKey("FTP", "fProxyPort", 21, 1, 20000),
    textKey("FTP", "fPath", ""),
    boolKey("FTP", "fUploadGlobalTables", true),
    boolKey("FTP", "fUploadProjectTables", true),
    boolKey("FTP", "fUploadUserTables", true),
    boolKey("FTP", "fUploadJobSites", true),
    boolKey("FTP", "fUploadImgStats", true),
    boolKey("FTP", "fUploadImgRGBsmall", true),
    boolKey("FTP", "fUploadImgRGB", false),
    boolKey("FTP", "fUploadImgAlpha", false),
    boolKey("FTP", "fUploadQuicktimes", false),
    boolKey("FTP", "fNoHtDelete", false),
    boolKey("Server", "sMultiUserFileServerLogin", false),
    boolKey("Server", "sMultiUserFileServerLoginProject", false),
    boolKey("Server", "sMultiUserFileServerLoginDriveOnly", false),
    intKey("Server", "sDailyExecuteTime", 7, 0, 23),
    intKey("Server", "sJobSendDelayNew", 0, 0, 300),
    intKey("Server", "sWOL_ClientNeedLimit", 3, 1, 50),
    intKey("Server", "sWOL_WaitBetweenWOLTime", 10, 1, 180),
    intKey("Server", "nServerOS", 0, 0, 6),
    textKey("Server", "nServerOSInfo", ""),
    intKey("Server", "sFrameCheckmode", 0, 0, 1),
    textKey("NetWork", "nServerName", ""),
    textKey("NetWork", "nServerMACAddress", ""),
    textKey("NetWork", "nServerIP1", ""),
    textKey("NetWork", "nServerIP2", ""),
    textKey("NetWork", "nServerIP3", ""),
    textKey("NetWork", "nBackupServerName", ""),
    textKey("NetWork", "nBackupServerIP1", ""),
    textKey("NetWork", "nBackupServerIP2", ""),
    textKey("NetWork", "nBackupServerIP3", ""),
    textKey("NetWork", "nKQServerAdapter", "*ANY*"),
    intKey("NetWork", "nClientConnectPSec", 30, 5, 120),
    intKey("NetWork", "nKQServerPort", 7773, 10, 30000),
    boolKey("NetWork", "nUseServerIP", true),
    intKey("NetWork", "sWOL_Port", 9, 5, 32000),
    textKey("NetWork", "sWOL_Subnet", "255.255.255.0"),
    boolKey("NetWork", "sWOL_TypeBroadCast", false),
    boolKey("NetWork", "sWOL_TypeIP", false),
    boolKey("NetWork", "sWOL_TypeDirectedSubnet", true),
    textKey("NetWork", "nAuthWhiteList", ""),
    boolKey("NetWork", "nTCPRequiresAuth", false),
    boolKey("User", "lockClientClose", true),
    boolKey("User", "lockKQConfig", false),
    boolKey("User", "encodePreview", false),
    boolKey("User", "hideJobsIfNoFolderAccess", false),
    floatKey("Misc", "cfgCost", 0.0f, 0.0f, 1000.0f),
    floatKey("Misc", "cfgCostF", 0.05f, 0.000001f, 1000.0f),
    textKey("Misc", "cfgCostDisplay", "<UNIhex20ac>"),
    intKey("Misc", "VideoPreview", 0, 0, 3),
    intKey("Misc", "VideoFull", 0, 0, 3),
    intKey("Misc", "UIcolor", 0, 0, 1),
    intKey("Misc", "FontWin", 8, 5, 20),
    intKey("Misc", "FontWinSmall", 7, 5, 20),
    intKey("Misc", "FontLx", 8, 5, 20),
    intKey("Misc", "FontLxSmall", 7, 5, 20),
    intKey("Misc", "FontOsx", 11, 5, 20),
    intKey("Misc", "FontOsxSmall", 10, 5, 20),
    intKey("Misc", "ConfigVersionMajor", 8, 0, 99),
    intKey("Misc", "ConfigVersionMinor", 0, 0, 99),
    boolKey("Misc", "Exr20", true),
    boolKey("ShotGun", "sgEnable", false),
    textKey("ShotGun", "sgPythonPathWin", "<KQ_ROOT>\\plugins\\python_modules\\shotgun_api3\\"),
    textKey("ShotGun", "sgPythonPathLx", "<KQ_ROOT>/plugins/python_modules/shotgun_api3/"),
    textKey("ShotGun", "sgPythonPathMac", "<KQ_ROOT>/plugins/python_modules/shotgun_api3/"),
    textKey("ShotGun", "sgAuthKey", ""),
    textKey("ShotGun", "sgKQName", "korvaqViewer"),
    textKey("ShotGun", "sgEntityJob", "CustomEntity01"),
    textKey("ShotGun", "sgEntitySubmit", "CustomEntity02"),
    textKey("ShotGun", "sgUrl", sgUrlPlaceholder),
    textKey("ShotGun", "sgProxy", ""),
    intKey("ShotGun", "sgProxyPort", 3128, 1, 20000),
    textKey("ShotGun", "sgProxyUser", ""),
    textKey("ShotGun", "sgProxyPass", ""),
    boolKey("ShotGun", "sgProxyNoKQServer", false),
    boolKey("FTrack", "ftEnable", false),
    textKey("FTrack", "ftUrl", ftUrlPlaceholder),
    textKey("FTrack", "ftUser", "MyUser"),
    textKey("FTrack", "ftAPIKey", "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"),
    textKey("FTrack", "ftPythonPathWin", "<KQ_ROOT>\\plugins\\python_modules\\ftrack_api\\"),
    textKey("FTrack", "ftPythonPathLx", "<KQ_ROOT>/plugins/python_modules/ftrack_api/"),
    textKey("FTrack", "ftPythonPathMac", "<KQ_ROOT>/plugins/python_modules/ftrack_api/"),
    intKey("Cloud", "clArmConnectorPort", 55555, 20, 65535),
    boolKey("Cloud", "clDisableClearPasswords", false),
    decimalMarkKey("Misc", "cfgLocalDecimalMark"),
    textKey("UNC", "uUsername", ""),
    textKey("UNC", "uPass", ""),
    boolKey("UNC", "UNCToPath", false),
    boolKey("UNC", "NoDriveToUNC", false),
    textKey("UNC", "UNCuserB", ""),
    textKey("UNC", "UNCpassB", ""),
    textKey("UNC", "UNCdomainB", ""),
    textKey("UNC", "UNCMountLX", "noperm,file_mode=<rights>,dir_mode=<rights><user ,user=<user>,password=<pass><domain ,domain=<domain>>>,uid=<ClientUser>,gid=wheel"),
    textKey("UNC", "UNCMountOSX", "noperm,file_mode=<rights>,dir_mode=<rights><user ,user=<user>,password=<pass><domain ,domain=<domain>>>,uid=<ClientUser>,gid=wheel"),
    intKey("UNC", "UNCMountLXRight", 0, 0, 2),
    intKey("UNC", "UNCMountOSXRight", 0, 0, 2),
    textKey("UNC", "UNCMountNFSLX", "soft,timeo=20,intr,tcp,wsize=1048576,rsize=1048576,vers=3,async,rw"),
    textKey("UNC", "UNCMountNFSOSX", "soft,timeo=20,intr,tcp,wsize=1048576,rsize=1048576,vers=3,async,rw"),
    boolKey("Misc", "FolderRightsOutfolder", false),
    boolKey("Misc", "FolderRightsJobdata", true),
    boolKey("Misc", "FolderRightsStats", true),
    boolKey("Misc", "FolderRightsDebug", true),
};

static_assert(std::size(keyDefinitions) == kqGlobalConfigKeyCount);

}  // namespace

const char* kqGlobalConfigDefaultText(const char* key) {
    for (const KeyDefinition& definition : keyDefinitions)
        if (definition.kind == KeyKind::text && std::strcmp(definition.key, key) == 0) return definition.text;
    return nullptr;
}

_kqString<200> kqLocalDecimalMark() {
    const QString mark = QLocale().decimalPoint();
    // The farm's programs keep the mark as one 8-bit character; a mark outside Latin-1
    // would turn into another character, so "." stands in for it.
    if (mark.isEmpty() || mark.at(0).unicode() > 255) return _kqString<200>(".");
    return _kqString<200>(mark.left(1));
}

void _globalConfig::defineGlobalConfigKeys(_kqLogSink* sink) {
    logSink = sink;
    for (const KeyDefinition& definition : keyDefinitions) {
        const _kqString8_allSize<100> section(definition.section), key(definition.key);
        switch (definition.kind) {
        case KeyKind::boolean: addBool(definition.value != 0, section, key); break;
        case KeyKind::integer: addInt(definition.value, definition.minimum, definition.maximum, section, key); break;
        case KeyKind::floating:
            addFloat(definition.floatValue, definition.floatMinimum, definition.floatMaximum, section, key);
            break;
        case KeyKind::text: addString(definition.text, section, key); break;
        case KeyKind::decimalMark: addString(kqLocalDecimalMark(), section, key); break;
        }
    }
}
