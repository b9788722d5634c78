// music: the step sequencer and its instruments (music.cpp) and the compositions they play
// (songs.cpp). A song is a list of tracks and a list of sections in playing order; each
// section gives its chords and, per track, one line of text in the track's notation:
//
//   MODE_NOTES  "F#5:4 A5:4 D6:6 C#6:2 | …"  pitch:steps, ".:steps" rests, "A4+D5:4" two at
//               once, a trailing "!" accents and "?" softens; "|" is only for the reader.
//               The line must fill the section exactly (checked when the song is built).
//   MODE_TONES  "0-2-3-4-": one character per step, repeated over the section. A digit picks a
//               tone of the current chord counted upwards from its root (0 root, 1 next chord
//               tone, … wrapping into the next octave), "-" holds, "." is silent.
//   MODE_CHORD  "x---..x-": "x" sounds the whole chord voiced around the track's pitch.
//   MODE_HITS   "x.o.X...": a drum hit per character: "o" soft, "x" normal, "X" accent,
//               digits 1–9 a velocity of tenths (for rolls that swell), "." silent.
//   A pattern ending in ";" plays once at the section's start instead of repeating.
//
// Chords are written "D Bm G A" (one per bar) or "Em:8 A7:8" (steps). Qualities: major, m, 7,
// maj7, m7, sus2, sus4, dim, 5 (root and fifth), add9.
#pragma once

#include <vector>

#include "dsp.h"

enum Instrument {
    INSTR_HARP,         // plucked string, rings on
    INSTR_PIZZ,         // plucked low string, damped
    INSTR_KALIMBA,
    INSTR_GLOCK,
    INSTR_FLUTE,
    INSTR_PAD,          // warm ensemble strings
    INSTR_STRINGS_SHORT,// staccato ensemble strings
    INSTR_BRASS,
    INSTR_HORN,         // darker, slower brass for long lines
    INSTR_LEAD,         // bright synth lead
    INSTR_ARP,          // narrow pulse, short, for sequenced figures
    INSTR_BASS_ROUND,
    INSTR_BASS_SYNTH,
    INSTR_KICK,
    INSTR_SNARE,
    INSTR_CLAP,
    INSTR_HAT,
    INSTR_HAT_OPEN,
    INSTR_SHAKER,
    INSTR_TOM,          // pitch from the track
    INSTR_TAIKO,
    INSTR_CRASH,
    INSTR_WOODBLOCK,
    INSTR_BIRD,
    INSTR_COUNT
};

enum TrackMode { MODE_NOTES, MODE_TONES, MODE_CHORD, MODE_HITS };

struct Track {
    const char* name;
    Instrument instrument;
    TrackMode mode;
    int pitch;      // MIDI: lowest root for MODE_TONES, centre of voicings for MODE_CHORD, drum tuning
    float gain;
    float pan;      // −1 left .. 1 right
    float reverb;   // send to the hall
};

struct Line {
    const char* track;  // a Track name of the song
    const char* text;
    float gain = 1.0f;  // on top of the track's
};

struct Section {
    const char* name;
    int bars;
    const char* chords;
    std::vector<Line> lines;
};

struct Song {
    const char* file;
    int serial;                     // Ogg stream serial: fixed, so the bytes never change
    double bpm;
    int steps_per_beat;
    int beats_per_bar;
    float loudness_db;              // weighted mean level of the finished piece
    float hall_room, hall_damp;     // reverb character
    std::vector<Track> tracks;
    std::vector<Section> sections;  // in playing order; the last leads back into the first
};

const std::vector<Song>& songs_all();  // songs.cpp
