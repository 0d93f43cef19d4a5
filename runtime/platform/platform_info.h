// platform_info.h - PlatformInfo: text answers about the machine and the program
// by key ("TIME", "LOCALE", "APPDATA", "ID", ...), and the program's build texts.
//
// The questions only a display can answer ("DPI", "GLEXT:") go to the answers
// the window module registers; until then they get the answers of a machine
// without a display (96 dots per inch, no extension functions).
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/core/rt_string.h"

// Answers the question `key`. The key is matched without regard to case: the
// caller's string is upper-cased in place and stays so. Unknown keys give
// "NO_DATA"; no key raises a runtime error.
RtString PlatformInfo(RtString& key);

// Answers registered by the module that owns the display; a null entry keeps
// the answer of a machine without a display.
struct DisplayAnswers {
    int32_t (*screenDpi)();                      // horizontal dots per inch
    bool (*glFunctionKnown)(const char* name);   // the context knows the function
};
void SetDisplayAnswers(const DisplayAnswers& answers);

// The compiled program's build stamp ("Mar  5 2021-07:04:09"), host identifier
// (eight lower-case hex digits) and version text ("000.001"), given by its
// ProgramSetup. The texts must live as long as the program (string literals).
// Until a program gives them, "COMPILED", "HOSTID" and "VERSION" answer "".
void SetProgramBuildTexts(const char* stamp, const char* hostId, const char* version);
// The build stamp of the translation unit that expands it.
#define ZTX_BUILD_STAMP __DATE__ "-" __TIME__

// ---- pieces of the answers, for the tests ---------------------------------
// "2021-03-05 07:04:09": year, then month, day, hour, minute, second each with
// two digits.
RtString FormatDateTime(const std::tm& t);
// Two-letter code for a Windows language identifier ("us" when not listed).
RtString LocaleCodeOfLanguageId(uint16_t id);
// The "ID" answer for a given file-system id: derived from it when non-zero,
// else read from (or made and written to) the device-identifier file in the
// "APPDATA" folder.
RtString DeviceIdentifier(uint32_t fileSystemId);
// The fixed value the file-system id is combined with.
constexpr uint32_t kDeviceIdMask = 0x5A3C96E1u;
