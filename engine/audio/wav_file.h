// wav_file.h - reading an uncompressed WAV file into a sound sample.
//
// The file is a "RIFF" ... "WAVE" header followed by chunks; chunks are skipped
// by their size until "fmt " and then until "data". An odd-sized chunk is
// followed by the pad byte RIFF asks for when the next byte is zero (no chunk
// name starts with a zero byte, so files written without the pad byte still
// load). The format must be 8- or 16-bit PCM, one or two channels, 100 to
// 200000 frames a second, with a block align of one frame; the data must hold
// at least one frame, at most 0x0FFFFFFF bytes, and lie within the file.
// Nothing is read outside the file or the memory file.
#pragma once

#include "engine/audio/sound_mixer.h"
#include "runtime/core/rt_string.h"

constexpr uint32_t kWavMaxDataBytes = 0x0FFFFFFF;

// Loads the file (a path or a memory-file name, as the data-pack lookup hands
// it over) into `sample`, which owns its bytes afterwards (release them with
// WavFree). False, with the sample empty, when the file cannot be read or is
// not such a WAV file.
bool WavLoad(const RtString& file, SoundSample& sample);
void WavFree(SoundSample& sample);
