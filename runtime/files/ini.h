// ini.h - the one INI file the runtime keeps in memory.
//
// IniOpen selects a file (writing the previous one back when it was changed,
// then loading the new one), IniGet reads a value by section and key, IniPut
// changes, adds and deletes values and sections. Nothing reaches the disk until
// the next IniOpen or the end of the process; "mem://" names are never written.
// Section and key names compare without regard to ASCII case; the first match
// in list order wins. Deleting moves the last item into the freed place.
#pragma once

#include <cstdint>

#include "runtime/core/rt_list.h"
#include "runtime/core/rt_string.h"

struct IniEntry {
    RtString key;
    RtString value;
};

struct IniSection {
    RtString name;  // spelled as first read or created
    RtList<IniEntry> entries;
};

struct IniState {
    RtString name;  // file the INI was loaded from; empty = none selected
    bool dirty = false;
    RtList<IniSection> sections;
    // At process exit a changed, named INI is written back.
    ~IniState();
};

// The process-wide state, created on first use.
IniState& Ini();

// Writes back the current INI when changed, then loads the named file (an
// unreadable file loads as an empty INI) or, for an empty name, drops the INI.
void IniOpen(const RtString& name);
// The value of the first matching key of the first matching section, else the default.
RtString IniGet(const RtString& section, const RtString& key, const RtString& defaultValue);
// Empty key: delete the section. Otherwise create the section when missing, then
// replace, append or (empty value) delete the key.
void IniPut(const RtString& section, const RtString& key, const RtString& value);
