// data_list.cpp - the program's inline data lists: RestoreData and the three
// readers.
//
// The runtime keeps one reference to the current list (none at start). Each
// read takes the item at the list's read index and converts it for the target:
// text by atoi / atof / as it is, a number by truncation toward zero / as it is
// / by the runtime's double-to-text rule. Reading with no list, or past its
// last item, is fatal error 20.
#include <cstdlib>

#include "runtime/core/numbers.h"
#include "runtime/diag/errors.h"

namespace {

struct DataState {
    DataList* current;
};
DataState gData;

// The next item of the current list, or null after fatal error 20.
const DataItem* NextItem() {
    DataList* list = gData.current;
    if (!list || !list->items || list->readIndex < 0 || list->readIndex >= list->count) {
        FatalError(kErrOutOfData);
        return nullptr;
    }
    return &list->items[list->readIndex++];
}

}  // namespace

void RestoreData(DataList& list) {
    gData.current = &list;
    list.readIndex = 0;
}

void ReadDataInt(int32_t& target) {
    const DataItem* item = NextItem();
    if (!item) return;
    target = item->text ? std::atoi(item->text) : TruncToInt32(item->number);
}

void ReadDataNumber(double& target) {
    const DataItem* item = NextItem();
    if (!item) return;
    target = item->text ? std::atof(item->text) : item->number;
}

void ReadDataString(RtString& target) {
    const DataItem* item = NextItem();
    if (!item) return;
    if (item->text) {
        target = item->text;
    } else {
        target = RtString(item->number);
    }
}
