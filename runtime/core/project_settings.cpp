// project_settings.cpp - the process-wide project settings.
#include "runtime/core/project_settings.h"

ProjectSettings gSettings;
