/*
 * Reads and writes the seven settings as integers in the "Setting" section of the settings file
 * through the private-profile helpers, and turns AutoRun into the start-at-log-on entry.
 * LoadSettings takes every default from a freshly built AppSettings, so the struct's initialisers
 * are the only defaults. SaveSettings writes the values it is handed, not g_settings, so callers
 * pass the record's fields in order.
 */
#include "AppSettings.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "platform/files/PrivateProfile.h"
#include "platform/files/ProgramDirectory.h"
#include "platform/session/AutoStart.h"

// The process-wide record; it holds the struct's defaults until the first LoadSettings.
AppSettings g_settings;

namespace {

constexpr char kSection[] = "Setting";
constexpr char kRunValueName[] = "Zelvo";

// snprintf into 64 bytes truncates a longer result instead of overflowing; the text is then
// widened from UTF-8.
std::u16string Format(const char *format, int code) {
    char text[64];
    std::snprintf(text, sizeof text, format, code);
    return Utf8ToWide(text);
}

}  // namespace

std::string GetSettingsPath() {
    return GetProgramDirectory() + "config/config.ini";
}

// Every field is overwritten: a missing key takes the default record's value, not the value
// `record` held before the call.
int LoadSettings(AppSettings *record) {
    const std::string path = GetSettingsPath();
    AppSettings defaults;
    record->AutoUpdateType =
        GetPrivateProfileInt(kSection, "AutoUpdateType", defaults.AutoUpdateType, path);
    record->AutoRun = GetPrivateProfileInt(kSection, "AutoRun", defaults.AutoRun, path);
    record->ClosePromp = GetPrivateProfileInt(kSection, "ClosePromp", defaults.ClosePromp, path);
    record->ShowFlag = GetPrivateProfileInt(kSection, "ShowFlag", defaults.ShowFlag, path);
    // A stored 20 or -3 reads as 0.
    record->Language =
        ValidLanguage(GetPrivateProfileInt(kSection, "Language", defaults.Language, path));
    record->LongPressModel =
        GetPrivateProfileInt(kSection, "LongPressModel", defaults.LongPressModel, path);
    record->AutoModify = GetPrivateProfileInt(kSection, "AutoModify", defaults.AutoModify, path);
    return 1;
}

int SaveSettings(int autoUpdateType, int autoRun, int closePromp, int showFlag, int language,
                 int longPressModel, int autoModify) {
    auto value = [](int v) { return std::to_string(v); };
    WritePrivateProfileStrings(kSection,
                               {{"AutoUpdateType", value(autoUpdateType)},
                                {"AutoRun", value(autoRun)},
                                {"ClosePromp", value(closePromp)},
                                {"ShowFlag", value(showFlag)},
                                {"Language", value(language)},
                                {"LongPressModel", value(longPressModel)},
                                {"AutoModify", value(autoModify)}},
                               GetSettingsPath());
    return 1;
}

bool ApplyAutoRun(std::u16string *errorText, bool enable) {
    std::string directory;
    // The texts name the registry, where the start-at-log-on value has always lived; users and
    // support know these messages, so the autostart entry reports its errors in the same words.
    if (int rc = OpenAutoStartDirectory(&directory)) {
        *errorText = Format("RegOpen Failed:%d", rc);
        return false;
    }
    // Disabling still writes the entry, with an empty path, rather than opening a different call.
    if (int rc = SetAutoStartEntry(directory, kRunValueName, enable ? GetModuleFileName() : "")) {
        *errorText = Format("RegSet Failed:%d", rc);
        return false;
    }
    return true;
}
