/*
 * Decides from the settings flags and an entry's place whether the mirror uploads it.
 * isTakenLocally sends top-level folders to takeTopFolder, top-level files to the global-tables
 * flag, files under a tables or layout folder through, and all other files to takeJobSiteFile.
 */
#include "kqFtpLocalFilter.h"

#include "kqFtpEntry.h"

namespace {

bool takeTopFolder(const _kqFtpSettings& settings, const QString& name) {
    if (name == u"__global") return settings.fUploadGlobalTables;
    if (name == u"_layout") return true;
    if (name.startsWith(u"_u_")) return settings.fUploadUserTables;
    if (name.startsWith(u"_p_")) return settings.fUploadProjectTables;
    return settings.fUploadJobSites;
}

// A prefix test on the whole relative path, so files deeper inside these folders, or in a folder
// such as "_layout2", count too.
bool inTablesOrLayout(const QString& folder) {
    return folder.startsWith(u"__global") || folder.startsWith(u"_layout") || folder.startsWith(u"_u_") ||
           folder.startsWith(u"_p_");
}

// A file inside a job site: its pictures, pages and movies.
bool takeJobSiteFile(const _kqFtpSettings& settings, const QString& name) {
    if (name == u"stat.png") return settings.fUploadImgStats;
    if (name == u"framebar.png") return true;
    if (name.startsWith(u'p')) {
        // Checked before ".jpg", which these names also end with: "p12_t.jpg" follows
        // fUploadImgRGBsmall, not fUploadImgRGB.
        if (name.endsWith(u"_t.jpg")) return settings.fUploadImgRGBsmall;
        if (name.endsWith(u"_a.jpg")) return settings.fUploadImgAlpha;
        if (name.endsWith(u".jpg")) return settings.fUploadImgRGB;
        // Any other name starting with "p" is taken when at least one picture flag is set.
        return settings.fUploadImgRGBsmall || settings.fUploadImgAlpha || settings.fUploadImgRGB;
    }
    if (name.endsWith(u".htm")) return true;
    if (name.endsWith(u".mov")) return settings.fUploadQuicktimes;
    return false;
}

}  // namespace

bool isTakenLocally(const _kqFtpSettings& settings, const QString& folder, const QString& name, bool isDir) {
    if (name == QLatin1StringView(kqFtpProbeName)) return false;
    if (isDir) {
        if (folder.isEmpty()) return takeTopFolder(settings, name);
        // Below the top level, every folder is taken except "img" and "log".
        return name != u"img" && name != u"log";
    }
    if (folder.isEmpty()) return settings.fUploadGlobalTables;
    if (inTablesOrLayout(folder)) return true;
    return takeJobSiteFile(settings, name);
}
