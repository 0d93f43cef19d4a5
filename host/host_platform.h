// host_platform.h - what Linux tells the engine about the machine and the user:
// special folders, the file-system id of "/", battery charge and the
// user-interface language.
//
// Folders come back with "/" separators and no trailing "/", written into a
// kPathMax buffer; a function returns false (and out = "") when the platform
// cannot tell or the path would not fit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_paths.h"

// The user's documents folder: $XDG_DOCUMENTS_DIR when set to an absolute path,
// else $HOME/Documents. False when neither tells.
bool HostDocumentsFolder(char* out);

// The per-user configuration folder + "/Zentrix" ($XDG_CONFIG_HOME when set to
// an absolute path, else $HOME/.config). Missing folders on the way are created
// (mode 0700). False when neither variable tells or the path does not fit; a
// folder that cannot be created still gives its path.
bool HostAppDataFolder(char* out);

// The file-system id of "/" folded to 32 bits; 0 when statvfs gives none.
uint32_t HostFileSystemId();

// Remaining charge of the machine's batteries in percent, read from the
// power-supply folder (normally /sys/class/power_supply): the first entry whose
// "type" is "Battery" and that has a readable "capacity". -1 when unknown.
int32_t HostBatteryPercent();
int32_t HostBatteryPercentIn(const char* powerSupplyFolder);

// The user-interface language as a Windows language identifier, from the first
// set and non-empty of LC_ALL, LC_MESSAGES and LANG.
uint16_t HostUiLanguageId();
// Maps a locale name ("de_CH.UTF-8", "sr_RS@latin", "en") to a language
// identifier. "C", "POSIX", an empty or missing name give 0x0409; a language
// the table does not know gives 0.
uint16_t LanguageIdFromLocaleName(const char* name);
