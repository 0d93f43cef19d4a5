// sitemap_program.cpp - placeholder program until the sitemap builder lands.
#include "app/frame/frame.h"
#include "runtime/diag/debug.h"

void ProgramSetup() {
    gSettings.projectName = "linkatlasbuilder";
    gSettings.screenWidth = 640;
    gSettings.screenHeight = 480;
    gSettings.framesPerSecond = 60;
    gSettings.debugMode = 1;
}
int32_t ProgramMain() { return 0; }
const FunctionEntry FunctionTable[] = {{nullptr, nullptr}};
