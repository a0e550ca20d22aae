// Tidying after every load: values that older versions of globalconfig.ini kept under
// other keys move to their current keys, texts that older files left empty get their
// defaults, and the exclude list is parsed.
//
// A conversion that takes values from keys it then removes runs only while those keys
// are still in the table: a later load of a changed file must not take the fallback
// values of the removed keys for real ones.

#include "kqGlobalConfig.h"
#include "kqGlobalConfigKeys.h"

#include "kqConfigText.h"
#include "kqUnihex.h"

#include <vector>

namespace {

constexpr int currentMajorVersion = 8;
constexpr int currentMinorVersion = 0;

// Files before 5.0 and files of 6.0 to 6.2 kept the average-abort settings per client.
bool keepsAverageAbortPerClient(int major, int minor) { return major < 5 || (major == 6 && minor < 3); }

}  // namespace

void _globalConfig::setCurrentVersion() {
    setInt(kqConfigKey::ConfigVersionMajor, currentMajorVersion);
    setInt(kqConfigKey::ConfigVersionMinor, currentMinorVersion);
}

void _globalConfig::convertOldSettings() {
    using namespace kqConfigKey;
    const int major = getInt(ConfigVersionMajor);
    const int minor = getInt(ConfigVersionMinor);

    excludeList.fromText(getString(jJobDataLocationExclude).toQString());

    // The keys a conversion took its values from; no later conversion reads them, and
    // they go in one pass at the end.
    std::vector<kqConfigName> taken;

    if (keepsAverageAbortPerClient(major, minor) && exists(cAverageAbort) && exists(cAverageAbortHourDelay)) {
        setBool(jAverageAbort, getBool(cAverageAbort));
        setInt(jAverageAbortHourDelay, getInt(cAverageAbortHourDelay));
        setInt(jPrioLvlAmode, !getBool(cAverageClients) ? 0 : (getBool(cAverageForUser) ? 1 : 2));
        taken.insert(taken.end(), {cAverageAbort, cAverageAbortHourDelay});
    }

    for (const kqGlobalConfigKey& key : {sgKQName, sgEntityJob, sgEntitySubmit, sgUrl})
        if (getString(key).isEmpty()) setString(key, _kqString<200>(kqGlobalConfigDefaultText(key)));

    if (exists(uUsername) && getString(uUsername).hasData()) {
        kqSetText(driveMaps[0].user, getString(uUsername).toQString());
        kqSetText(driveMaps[0].password, getString(uPass).toQString());
        taken.insert(taken.end(), {uUsername, uPass});
    }

    if (major < 8 && exists(jGetProjectNameByDirStart) && exists(jGetProjectNameByDirCount)) {
        const qint32 start = getInt(jGetProjectNameByDirStart), count = getInt(jGetProjectNameByDirCount);
        for (const kqGlobalConfigKey& key : {jGetProjectNameByDirStart1, jGetProjectNameByDirStart2, jGetProjectNameByDirStart3})
            setInt(key, start);
        for (const kqGlobalConfigKey& key : {jGetProjectNameByDirCount1, jGetProjectNameByDirCount2, jGetProjectNameByDirCount3})
            setInt(key, count);
        taken.insert(taken.end(), {jGetProjectNameByDirStart, jGetProjectNameByDirCount});
    }

    if (exists(cfgCost) && getFloat(cfgCost) > 0) {
        setFloat(cfgCostF, getFloat(cfgCost) * 10000.0f);
        taken.push_back(cfgCost);
    }

    if (driveMaps[0].user.hasData()) {
        setString(UNCuserB, _kqString<200>(driveMaps[0].user.toQString()));
        setString(UNCpassB, _kqString<200>(driveMaps[0].password.toQString()));
    }

    // Older files kept the euro sign as its Windows-1252 byte.
    const _kqString<200>& costDisplay = getString(cfgCostDisplay);
    if (costDisplay.length == 1 && costDisplay.units[0] == 0x80)
        setString(cfgCostDisplay, _kqString<200>(kqFromKQUnihex(QStringLiteral("<UNIhex20ac>"))));

    for (const kqGlobalConfigKey& key :
         {ftPythonPathWin, ftPythonPathLx, ftPythonPathMac, sgPythonPathWin, sgPythonPathLx, sgPythonPathMac})
        if (getString(key).isEmpty()) setString(key, _kqString<200>(kqGlobalConfigDefaultText(key)));

    remove(taken);
}
