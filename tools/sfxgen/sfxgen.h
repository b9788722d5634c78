// sfxgen: the game's own sound generator. It synthesises every sound effect into
// "<root>/sounds/" as 16-bit PCM WAV and every music piece into "<root>/music/" as Ogg
// Vorbis, all at 44.1 kHz, from fixed seeds, so a clean build always writes the same bytes.
#pragma once

#include <string>

#include "dsp.h"

// ---- Effects (effects.cpp) ----

int effects_count();                                  // files, counting every variation
std::string effects_name(int index);                  // "munch_003.wav"
Sound effects_render(int index);                      // levelled, faded, ready to write

// ---- Music (music.cpp, songs.cpp) ----

int music_count();
std::string music_name(int index);                    // "garden.ogg"
int music_serial(int index);                          // the Ogg stream's fixed serial number
Sound music_render(int index, bool report);           // stereo, one turn of a seamless loop; report prints the mix

// ---- Writers (writers.cpp) ----

bool wav_write(const std::string& path, const Sound& s);         // 16-bit PCM, mono or stereo
bool ogg_write(const std::string& path, const Sound& s, int serial);  // Vorbis, stereo, quality fixed
