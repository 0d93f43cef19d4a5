// ddd_file.cpp - LoadDddObject: finds the file (disk, data pack or memory
// file), tells the binary encoding from the text one by the first four bytes,
// and reports a failed read in the log.
//
// The file is read whole into memory first (a memory file is used in place and
// held meanwhile), so each reader works on one bounded buffer: every count in
// the file is checked against the bytes that are left before anything is sized
// by it.
#include <cstring>
#include <new>
#include <string>

#include "engine/3d/ddd_read.h"
#include "engine/3d/objects3d.h"
#include "runtime/diag/end_program.h"
#include "runtime/files/file_bytes.h"

namespace {

// Largest 3D object file read (2 GiB - 1): sizes stay within int32 arithmetic.
constexpr int64_t kDddFileMax = (int64_t{1} << 31) - 1;

}  // namespace

bool LoadDddObject(Object3D& object, const RtString& path) {
    ObjectReset(object);
    FileBytes bytes;
    if (!FileBytesLoad(bytes, path, kDddFileMax)) return false;
    DddResult result = DddResult::kReadError;
    try {
        if (bytes.size >= 4 && std::memcmp(bytes.data, kDddMagic, 4) == 0)
            result = DddReadBinary(object, bytes.data + 4, bytes.size - 4);
        else
            result = DddReadText(object, bytes.data, bytes.size);
    } catch (const std::bad_alloc&) {
        result = DddResult::kMallocError;
    }
    if (result == DddResult::kOk) return true;
    ObjectReset(object);
    LogText(result == DddResult::kMallocError ? "# malloc error\n" : "# read error\n");
    std::string line(path.c_str(), path.length);
    line += '\n';
    LogText(line.c_str());
    return false;
}
