// songs: the game's four pieces, written in the sequencer's notation (music.h).
//
// All four live in one key family — D major and its relatives — so the 8-second cross-fades
// between garden and battle blend rather than clash: the menu and garden in D major, the
// first battle in B minor (the relative minor), the second in E minor (its neighbour, with
// the B-major dominant for bite). Every piece ends on a chord that leads into its first bar.
//
//   "menu.ogg"       D major, 100 bpm: harp, strings, a wooden flute with a glockenspiel
//                    double — a warm, open invitation (intro, A, B, A with bells, tag).
//   "garden.ogg"     D major, lilting 6/8: drone, kalimba, pizzicato bass, flute and birds.
//   "battle_01.ogg"  B minor, 144 bpm: straight driving eighths, string ostinato, brass stabs,
//                    a synth lead and a rock kit, with a taiko break and a snare-roll build.
//   "battle_02.ogg"  E minor, 152 bpm: a 3-3-2 cello figure, a sequenced arpeggio, taiko and
//                    shaker, a horn line, a half-time break and a swelling build.
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>

#include "music.h"

// Long patterns are built from one-bar pieces with repeat counts (seven bars of groove and a
// fill). The texts live as long as the process: the songs keep pointers to them.
static std::deque<std::string> pattern_store;

// Joins the pieces in list order, each repeated by its count, into one string and returns a
// pointer to its text: {"ab", 2} followed by {"c", 1} gives "ababc". Nothing is put between
// pieces, so note text must bring its own space or "|" where two notes would otherwise run
// together. A count of zero or less adds nothing. The caller does not own the result and must not
// free it; the store keeps it, and nothing here ever removes or edits an entry.
static const char* pattern(std::initializer_list<std::pair<const char*, int>> pieces) {
    std::string text;
    // Appending copies the characters, so one piece can be used in several patterns, as the shaker
    // bar and the shared melody openings are.
    for (const auto& [piece, times] : pieces)
        for (int i = 0; i < times; i++) text += piece;
    // The local string dies on return, so the pointer has to refer to the stored copy. A deque
    // leaves its existing elements in place when one is added at the end. A vector could move
    // them, and a short string that holds its characters inside itself would then leave the
    // pointers already handed out dangling.
    pattern_store.push_back(text);
    return pattern_store.back().c_str();
}

// ---- menu.ogg ----

static Song song_menu() {
    // Empty braces zero the numbers and pointers and leave both vectors empty, so a field missed
    // below would be 0 rather than garbage.
    Song s = {};
    s.file = "menu.ogg";
    // The four songs use four different serials. Changing one changes the bytes of its file even
    // if the music stays the same.
    s.serial = 0x56570001;
    s.bpm = 100;
    s.steps_per_beat = 4;
    // 4 steps per beat and 4 beats per bar make 16 steps, so a one-bar pattern is 16 characters
    // long. At 100 bpm a step lasts 60 / 100 / 4 = 0.15 s and a bar 2.4 s, and the 32 bars below
    // make one turn of 76.8 s.
    s.beats_per_bar = 4;
    // This sits between the garden at -20 and the two battles at -17, so moving one value shifts
    // that piece against the others.
    s.loudness_db = -19.0f;
    s.hall_room = 0.75f;
    s.hall_damp = 0.45f;
    // Section lines find their track by the name given here, so a rename has to be repeated in
    // each section. Pitch is 0 for the flute and glock because their notation spells out the
    // notes. The harp at 50 and the bass at 38 are 12 semitones apart, so the same digit on the
    // same chord sounds an octave lower in the bass.
    s.tracks = {
        // name       instrument           mode         pitch  gain   pan    reverb
        {"flute",     INSTR_FLUTE,         MODE_NOTES,  0,     0.50f, 0.05f, 0.35f},
        {"glock",     INSTR_GLOCK,         MODE_NOTES,  0,     0.30f, 0.30f, 0.45f},
        {"harp",      INSTR_HARP,          MODE_TONES,  50,    0.65f, -0.30f, 0.30f},
        {"pad",       INSTR_PAD,           MODE_CHORD,  64,    0.26f, 0.00f, 0.50f},
        {"bass",      INSTR_BASS_ROUND,    MODE_TONES,  38,    0.44f, 0.00f, 0.05f},
        {"kick",      INSTR_KICK,          MODE_HITS,   0,     0.50f, 0.00f, 0.05f},
        {"snare",     INSTR_SNARE,         MODE_HITS,   0,     0.84f, 0.05f, 0.25f},
        {"shaker",    INSTR_SHAKER,        MODE_HITS,   0,     0.75f, 0.35f, 0.15f},
        {"crash",     INSTR_CRASH,         MODE_HITS,   0,     0.70f, -0.25f, 0.30f},
    };
    // Two bars long, so it comes round four times in an 8-bar section: hits on steps 0 and 8, then
    // on 0, 8 and 10.
    const char* kick = pattern({{"x.......x.......", 1}, {"x.......x.x.....", 1}});
    // Exactly 8 bars: seven with hits on steps 4 and 12, then a fill on 4, 10, 12, 14 and 15. In a
    // shorter section the fill would lie past the end and not be heard.
    const char* snare8 = pattern({{"....x.......x...", 7}, {"....x.....x.x.xx", 1}});
    // The soft hits fall on the beats and the normal ones halfway between them. A plain literal
    // lasts as long as the program, so it needs no place in the store.
    const char* shaker = "o.x.o.x.o.x.o.x.";
    // Note lines must add up to bars times 16 steps: the intro's glock has four bars of 16, which
    // is 64. Digits count chord tones, so 3 is the octave on a triad but the seventh on a
    // four-note chord; the bass "2---3---" over A7 gives E and then G. Crash "X;" needs its ";",
    // as a lone "X" would repeat on every step. "A with bells" repeats the flute text of "A" and
    // writes the glock an octave above it, so a change to the tune has to be made in three places.
    s.sections = {
        {"intro", 4, "Dmaj7 Gmaj7 Bm7 Asus4:8 A:8",
         {
             {"harp", "0-1-2-3-4-3-2-1-", 0.8f},
             {"pad", "x---------------", 0.8f},
             {"bass", "0---------------", 0.7f},
             {"glock", "A6:4 F#6:4 D6:8 | .:16 | B6:4 F#6:4 D6:8 | .:8 C#7:4 A6:4", 0.8f},
             {"shaker", pattern({{"................", 2}, {shaker, 2}}), 0.7f},
         }},
        {"A", 8, "D Bm G A D Bm Em:8 A7:8 D",
         {
             {"flute", "F#5:4 A5:4 D6:6 C#6:2 | B5:6 A5:2 F#5:8 | G5:2 A5:2 B5:4 D6:4 B5:4 | A5:6 G5:2 E5:8 |"
                       "F#5:4 A5:4 D6:6 E6:2 | F#6:6 E6:2 D6:4 B5:4 | E6:4 D6:2 B5:2 A5:4 C#6:4 | D6:12 .:4"},
             {"harp", "0-1-2-3-4-3-2-1-"},
             {"pad", "x---------------"},
             {"bass", "0-----0-2---3---"},
             {"kick", kick},
             {"snare", snare8},
             {"shaker", shaker},
         }},
        {"B", 8, "G A F#m Bm G A Em A",
         {
             {"flute", "B5:4 D6:4 B5:2 A5:2 G5:4 | A5:6 C#6:2 E6:8 | C#6:4 A5:4 F#5:4 A5:4 | B5:10 .:2 A5:2 B5:2 |"
                       "D6:4 B5:4 G5:4 B5:4 | C#6:4 E6:4 A6:8 | G6:6 F#6:2 E6:4 D6:4 | C#6:6 B5:2 A5:8"},
             {"harp", "0-2-3-4-3-2-4-2-"},
             {"pad", "x---------------"},
             {"bass", "0-----0-0---2---"},
             {"kick", kick},
             {"snare", snare8},
             {"shaker", shaker},
             {"crash", "X;"},
         }},
        {"A with bells", 8, "D Bm G A D Bm Em:8 A7:8 D",
         {
             {"flute", "F#5:4 A5:4 D6:6 C#6:2 | B5:6 A5:2 F#5:8 | G5:2 A5:2 B5:4 D6:4 B5:4 | A5:6 G5:2 E5:8 |"
                       "F#5:4 A5:4 D6:6 E6:2 | F#6:6 E6:2 D6:4 B5:4 | E6:4 D6:2 B5:2 A5:4 C#6:4 | D6:12 .:4"},
             {"glock", "F#6:4 A6:4 D7:6 C#7:2 | B6:6 A6:2 F#6:8 | G6:2 A6:2 B6:4 D7:4 B6:4 | A6:6 G6:2 E6:8 |"
                       "F#6:4 A6:4 D7:6 E7:2 | F#7:6 E7:2 D7:4 B6:4 | E7:4 D7:2 B6:2 A6:4 C#7:4 | D7:12 .:4"},
             {"harp", "0-1-2-3-4-3-2-1-"},
             {"pad", "x---------------"},
             {"bass", "0-----0-2---3---"},
             {"kick", kick},
             {"snare", snare8},
             {"shaker", "oxxxoxxxoxxxoxxx", 0.8f},
             {"crash", "X;"},
         }},
        {"tag", 4, "Gmaj7 A Gmaj7 Asus4:8 A:8",
         {
             {"flute", ".:4 F#6:4 D6:4 B5:4 | C#6:8 A5:8 | B5:4 G5:4 D6:8 | E6:8 C#6:4 .:4"},
             {"harp", "0-1-2-3-4-3-2-1-", 0.9f},
             {"pad", "x---------------"},
             {"bass", pattern({{"0-----0-2---3---", 2}, {"0---------------", 2}})},
             {"kick", pattern({{"x.......x.......", 2}, {"................", 2}})},
             {"shaker", shaker, 0.8f},
         }},
    };
    // The song holds pointers to literals and to stored strings, not to anything local, so they
    // stay valid after this function ends.
    return s;
}

// ---- garden.ogg ----

static Song song_garden() {
    Song s = {};
    s.file = "garden.ogg";
    s.serial = 0x56570002;
    s.bpm = 168;  // eighth notes: a dotted quarter of 56, a slow lilt
    s.steps_per_beat = 2;
    // The beat is an eighth note of 2 steps, so a bar has 12 steps and one-bar patterns are 12
    // characters long; a 16-character one would drift against the bar. A bar lasts 6 * 60 / 168 =
    // 2.14 s, and the 36 bars about 77 s.
    s.beats_per_bar = 6;
    s.loudness_db = -20.0f;
    s.hall_room = 0.8f;
    s.hall_damp = 0.5f;
    // The drone and pad share an instrument but need separate tracks, since one plays written
    // notes and the other voices the chords. The harp's pitch is 12 above the kalimba's, so equal
    // digits sound an octave apart. The two birds differ in pitch and sit on opposite sides.
    s.tracks = {
        // name       instrument           mode         pitch  gain   pan    reverb
        {"flute",     INSTR_FLUTE,         MODE_NOTES,  0,     0.50f, 0.10f, 0.40f},
        {"glock",     INSTR_GLOCK,         MODE_NOTES,  0,     0.12f, 0.35f, 0.45f},
        {"kalimba",   INSTR_KALIMBA,       MODE_TONES,  50,    0.24f, -0.30f, 0.30f},
        {"harp",      INSTR_HARP,          MODE_TONES,  62,    0.70f, 0.40f, 0.35f},
        {"drone",     INSTR_PAD,           MODE_NOTES,  0,     0.22f, 0.00f, 0.50f},
        {"pad",       INSTR_PAD,           MODE_CHORD,  64,    0.16f, 0.00f, 0.55f},
        {"bass",      INSTR_PIZZ,          MODE_TONES,  38,    1.00f, 0.00f, 0.15f},
        {"shaker",    INSTR_SHAKER,        MODE_HITS,   0,     0.67f, 0.30f, 0.20f},
        {"kick",      INSTR_KICK,          MODE_HITS,   0,     0.30f, 0.00f, 0.10f},
        {"wood",      INSTR_WOODBLOCK,     MODE_HITS,   86,    0.60f, -0.40f, 0.30f},
        {"bird",      INSTR_BIRD,          MODE_HITS,   98,    1.26f, 0.55f, 0.45f},
        {"bird2",     INSTR_BIRD,          MODE_HITS,   103,   1.50f, -0.60f, 0.45f},
    };
    // The four opening bars, 48 steps, shared by both forms of the tune. An edit here also changes
    // A, A2 and A3, but not the glock in A3, which has its own written-out copy an octave higher.
    const char* melody_a_start = "F#5:4 G5:2 A5:6 | B5:4 A5:2 G5:6 | F#5:4 E5:2 D5:4 F#5:2 | E5:12 |";
    // This ending stops on A5 over the A chord and rests for 4 steps, which leaves the phrase open
    // for the repeat.
    const char* melody_a = pattern({{melody_a_start, 1}, {"F#5:4 G5:2 A5:4 B5:2 | D6:6 B5:6 | B5:4 A5:2 G5:4 E5:2 | A5:8 .:4", 1}});
    // This ending climbs through C#6 to a full bar of D6 over the D chord, closing the phrase. It
    // therefore belongs with the chord line that ends "G A D", not the one that ends "G Em A".
    const char* melody_a2 = pattern({{melody_a_start, 1}, {"F#5:4 G5:2 A5:4 B5:2 | D6:4 E6:2 D6:4 B5:2 | A5:4 B5:2 C#6:6 | D6:12", 1}});
    // Eight bars with calls in bars 1, 4 and 6. The 4-bar intro reaches only the first half, so it
    // has the calls on step 8 of bar 1 and step 2 of bar 4.
    const char* birds = pattern({{"........x...", 1}, {"............", 2}, {"..x.........", 1},
                                 {"............", 1}, {"......x.....", 1}, {"............", 2}});
    // Calls in bars 3 and 7, bars where the other bird is silent, so the two answer each other in
    // the intro, where both play.
    const char* birds2 = pattern({{"............", 2}, {"....x.......", 1}, {"............", 3}, {"..........x.", 1}, {"............", 1}});
    // The drone is one held note pair whose length is the whole section: 48 steps for 4 bars, 96
    // for 8. Changing a bar count means changing it too. The harp's "......2-3-4-" stays silent
    // for the first half of the bar and fills the second.
    s.sections = {
        {"intro", 4, "D G D Asus4",
         {
             {"drone", "D3+A3:48", 0.9f},
             {"kalimba", "0-2-3-4-3-2-"},
             {"pad", "x-----------", 0.7f},
             {"bird", birds},
             {"bird2", birds2},
         }},
        {"A", 8, "D G D A Bm G Em A",
         {
             {"flute", melody_a},
             {"drone", "D3+A3:96"},
             {"kalimba", "0-2-3-4-3-2-"},
             {"pad", "x-----------"},
             {"bass", "0-----2-----"},
             {"shaker", "x.o.o.x.o.o."},
             {"bird", birds, 0.8f},
         }},
        {"A2", 8, "D G D A Bm G A D",
         {
             {"flute", melody_a2},
             {"drone", "D3+A3:96"},
             {"kalimba", "0-2-3-4-3-2-"},
             {"harp", "......2-3-4-"},
             {"pad", "x-----------"},
             {"bass", "0-----2-----"},
             {"shaker", "x.o.o.x.o.o."},
             {"kick", "x..........."},
             {"bird2", birds2, 0.8f},
         }},
        {"B", 8, "G D Em D G D Em A",
         {
             {"flute", ".:6 D6:4 B5:2 | A5:6 F#5:6 | G5:4 A5:2 B5:4 G5:2 | A5:12 |"
                       ".:6 D6:4 E6:2 | F#6:6 E6:4 D6:2 | E6:4 D6:2 B5:4 G5:2 | A5:8 .:4"},
             {"kalimba", "3-2-0-2-4-2-"},
             {"harp", "4-----2-----"},
             {"pad", "x-----------"},
             {"bass", "0-----2---1-"},
             {"shaker", "x.o.o.x.o.o."},
             {"kick", "x.....o....."},
             {"wood", "......x....."},
             {"bird", birds},
         }},
        {"A3", 8, "D G D A Bm G A D",
         {
             {"flute", melody_a2},
             {"glock", pattern({{"F#6:4 G6:2 A6:6 | B6:4 A6:2 G6:6 | F#6:4 E6:2 D6:4 F#6:2 | E6:12 |", 1},
                                {"F#6:4 G6:2 A6:4 B6:2 | D7:4 E7:2 D7:4 B6:2 | A6:4 B6:2 C#7:6 | D7:12", 1}})},
             {"drone", "D3+A3:96"},
             {"kalimba", "0-2-3-4-3-2-"},
             {"harp", "......2-3-4-"},
             {"pad", "x-----------"},
             {"bass", "0-----2-----"},
             {"shaker", "x.o.o.x.o.o."},
             {"kick", "x.....o....."},
             {"wood", "......x.....", 0.8f},
         }},
    };
    return s;
}

// ---- battle_01.ogg ----

static Song song_battle_01() {
    Song s = {};
    s.file = "battle_01.ogg";
    s.serial = 0x56570003;
    s.bpm = 144;
    s.steps_per_beat = 4;
    // 16 steps to the bar again, but at 144 bpm a step lasts about 0.104 s and a bar 1.67 s. The
    // 44 bars below take about 73 s.
    s.beats_per_bar = 4;
    s.loudness_db = -17.0f;
    s.hall_room = 0.6f;
    s.hall_damp = 0.5f;
    // The bass at 35 and the strings at 59 are both a B, so in B minor the home chord has the
    // lowest root on each track, two octaves apart. The toms are one instrument on two tracks,
    // because the tuning and pan belong to the track and not to the hit.
    s.tracks = {
        // name       instrument           mode         pitch  gain   pan    reverb
        {"lead",      INSTR_LEAD,          MODE_NOTES,  0,     0.84f, 0.00f, 0.25f},
        {"horn",      INSTR_HORN,          MODE_NOTES,  0,     0.54f, -0.25f, 0.35f},
        {"brass",     INSTR_BRASS,         MODE_CHORD,  62,    0.30f, -0.15f, 0.30f},
        {"strings",   INSTR_STRINGS_SHORT, MODE_TONES,  59,    0.36f, 0.35f, 0.20f},
        {"pad",       INSTR_PAD,           MODE_CHORD,  57,    0.20f, 0.00f, 0.40f},
        {"bass",      INSTR_BASS_SYNTH,    MODE_TONES,  35,    0.62f, 0.00f, 0.00f},
        {"kick",      INSTR_KICK,          MODE_HITS,   0,     0.50f, 0.00f, 0.02f},
        {"snare",     INSTR_SNARE,         MODE_HITS,   0,     1.05f, 0.05f, 0.20f},
        {"hat",       INSTR_HAT,           MODE_HITS,   0,     0.60f, 0.30f, 0.05f},
        {"open hat",  INSTR_HAT_OPEN,      MODE_HITS,   0,     0.40f, 0.30f, 0.10f},
        {"crash",     INSTR_CRASH,         MODE_HITS,   0,     0.54f, -0.30f, 0.25f},
        {"tom high",  INSTR_TOM,           MODE_HITS,   50,    0.40f, 0.30f, 0.20f},
        {"tom low",   INSTR_TOM,           MODE_HITS,   43,    0.45f, -0.30f, 0.20f},
        {"taiko",     INSTR_TAIKO,         MODE_HITS,   36,    0.55f, 0.00f, 0.30f},
    };
    const char* kick = "x.....x.x.....x.";
    // The last bar fills steps 12 to 15, ending in two accents. It is the tail of a fill that the
    // toms begin, so the three 8-bar patterns should be changed together.
    const char* snare8 = pattern({{"....x.......x...", 7}, {"....x.......xxXX", 1}});
    // In bar 8 the high tom takes steps 4 and 6, the low tom steps 8 and 10, and the snare steps
    // 12 to 15, so the fill runs down the kit without a gap between the groups.
    const char* toms8 = pattern({{"................", 7}, {"....x.x.........", 1}});
    const char* toms8_low = pattern({{"................", 7}, {"........x.x.....", 1}});
    // Eight bars of 16 steps, 128 in all, used in three sections. The last bar, F#, A# and C#,
    // spells out the F# chord under it.
    const char* melody_a = "B4:6 C#5:2 D5:4 F#5:4 | G5:6 F#5:2 E5:4 D5:4 | F#5:6 E5:2 D5:4 A4:4 | C#5:6 D5:2 E5:8 |"
                           "F#5:6 G5:2 A5:4 F#5:4 | B5:6 A5:2 G5:4 B5:4 | A5:4 G5:4 F#5:4 E5:4 | F#5:8 A#4:4 C#5:4";
    // One chord per bar for eight bars, in step with the melody above. The closing F# chord
    // contains A#, the leading note that pulls back to B minor.
    const char* progression = "Bm G D A Bm G Em F#";
    // A taiko line ending in ";" sounds in the intro's first bar only. In the build the snare's
    // digits are tenths of full velocity, and its four bars hold 4, 8, 16 and 16 hits. The third
    // bar drops back to 5 as the hits double, which leaves room to swell again up to 9. The final
    // two bars of F# lead back to the B minor of the intro.
    s.sections = {
        {"intro", 4, "Bm Bm G F#",
         {
             {"bass", "0-0-0-0-0-0-0-0-"},
             {"strings", pattern({{"................", 2}, {"0.1.2.1.0.1.2.1.", 2}})},
             {"pad", "x---------------", 0.8f},
             {"kick", "x...x...x...x..."},
             {"hat", "..x...x...x...x."},
             {"snare", pattern({{"................", 3}, {"....4.5.6.7.8888", 1}})},
             {"taiko", "X.......X.......;"},
         }},
        {"A", 8, progression,
         {
             {"lead", melody_a},
             {"strings", "0102010201020102"},
             {"pad", "x---------------"},
             {"bass", "0-0-3-0-0-0-3-0-"},
             {"kick", kick},
             {"snare", snare8},
             {"hat", "X.x.X.x.X.x.X.x."},
             {"tom high", toms8},
             {"tom low", toms8_low},
             {"crash", "X;"},
         }},
        {"A2", 8, progression,
         {
             {"lead", melody_a},
             {"horn", "F#4:16 | G4:16 | A4:16 | A4:8 C#5:8 | D5:16 | D5:16 | B4:8 G4:8 | A#4:16"},
             {"brass", "x-....x-..x-...."},
             {"strings", "0102010201020102"},
             {"bass", "0-0-3-0-0-0-3-0-"},
             {"kick", kick},
             {"snare", snare8},
             {"hat", "xoxoxoxoxoxoxoxo"},
             {"open hat", "..............x."},
             {"tom high", toms8},
             {"tom low", toms8_low},
             {"crash", "X;"},
         }},
        {"B", 8, "G A Bm Bm G A F# F#",
         {
             {"lead", "D5:8 G5:8 | E5:8 A5:8 | F#5:16 | .:8 D5:4 E5:4 | G5:8 B5:8 | A5:8 C#6:8 | A#5:16 | C#6:8 A#5:4 F#5:4"},
             {"brass", "x-------x-------"},
             {"strings", "0202120202121202"},
             {"pad", "x---------------"},
             {"bass", "0-0-0-0-2-2-3-2-"},
             {"kick", "x.......x.......x.......x.x....."},
             {"snare", snare8},
             {"hat", "xoxoxoxoxoxoxoxo"},
             {"tom high", toms8},
             {"tom low", toms8_low},
             {"crash", "X;"},
         }},
        {"break", 4, "Bm Bm G A",
         {
             {"horn", "B4:16 | D5:16 | B4:8 G4:8 | A4:16"},
             {"pad", "x---------------"},
             {"bass", "0---------------"},
             {"strings", "0...0...0...0..."},
             {"taiko", "X.....x.x......."},
             {"tom low", "....x.......x.x."},
             {"tom high", pattern({{"................", 3}, {"......x.x.x.xxxx", 1}})},
         }},
        {"A3", 8, progression,
         {
             {"lead", melody_a},
             {"horn", "F#4:16 | G4:16 | A4:16 | A4:8 C#5:8 | D5:16 | D5:16 | B4:8 G4:8 | A#4:16"},
             {"brass", "x-....x-..x-...."},
             {"strings", "0102010201020102"},
             {"pad", "x---------------"},
             {"bass", "0-0-3-0-0-0-3-0-"},
             {"kick", kick},
             {"snare", snare8},
             {"hat", "xoxoxoxoxoxoxoxo"},
             {"open hat", "..............x."},
             {"tom high", toms8},
             {"tom low", toms8_low},
             {"crash", "X;"},
         }},
        {"build", 4, "G A F# F#",
         {
             {"lead", ".:16 | .:16 | F#5:16 | A#5:8 C#6:4 E6:4"},
             {"brass", pattern({{"x---------------", 2}, {"x-..x-..x-..x-..", 2}})},
             {"strings", "0102010201020102"},
             {"pad", "x---------------"},
             {"bass", "0-0-0-0-0-0-0-0-"},
             {"kick", "x...x...x...x..."},
             {"snare", pattern({{"3...4...4...5...", 1}, {"5.5.6.6.6.6.7.7.", 1}, {"5555666677778888", 1}, {"8888999999999999", 1}})},
             {"crash", "X;"},
         }},
    };
    return s;
}

// ---- battle_02.ogg ----

static Song song_battle_02() {
    Song s = {};
    s.file = "battle_02.ogg";
    s.serial = 0x56570004;
    s.bpm = 152;
    s.steps_per_beat = 4;
    // At 152 bpm a 16-step bar lasts about 1.58 s, so these 44 bars take about 69 s.
    s.beats_per_bar = 4;
    s.loudness_db = -17.0f;
    s.hall_room = 0.7f;
    s.hall_damp = 0.55f;
    // Celli and bass often play the same figure. With each root at its lowest place not below the
    // track's pitch, E is 52 for the celli and 40 for the bass, an octave apart. A is 57 against
    // 33, two octaves, because 45 would fall below the celli's 47. Raising or lowering either
    // pitch can therefore shift some chords by an octave and not others.
    s.tracks = {
        // name       instrument           mode         pitch  gain   pan    reverb
        {"horn",      INSTR_HORN,          MODE_NOTES,  0,     0.74f, -0.10f, 0.35f},
        {"arp",       INSTR_ARP,           MODE_TONES,  64,    0.36f, 0.35f, 0.25f},
        {"celli",     INSTR_STRINGS_SHORT, MODE_TONES,  47,    0.50f, -0.30f, 0.15f},
        {"brass",     INSTR_BRASS,         MODE_CHORD,  60,    0.28f, 0.20f, 0.30f},
        {"pad",       INSTR_PAD,           MODE_CHORD,  60,    0.20f, 0.00f, 0.45f},
        {"bass",      INSTR_BASS_SYNTH,    MODE_TONES,  33,    0.70f, 0.00f, 0.00f},
        {"taiko",     INSTR_TAIKO,         MODE_HITS,   38,    0.27f, 0.00f, 0.30f},
        {"tom",       INSTR_TOM,           MODE_HITS,   47,    0.40f, 0.35f, 0.25f},
        {"kick",      INSTR_KICK,          MODE_HITS,   0,     0.56f, 0.00f, 0.02f},
        {"clap",      INSTR_CLAP,          MODE_HITS,   0,     1.90f, 0.00f, 0.25f},
        {"snare",     INSTR_SNARE,         MODE_HITS,   0,     1.10f, 0.05f, 0.20f},
        {"shaker",    INSTR_SHAKER,        MODE_HITS,   0,     0.60f, -0.35f, 0.10f},
        {"crash",     INSTR_CRASH,         MODE_HITS,   0,     0.50f, 0.30f, 0.25f},
    };
    // Fits progression_a bar by bar: the last bar's D# and F# are tones of its B chord, and D#
    // leads towards E.
    const char* melody_a = "E5:6 B4:2 E5:4 G5:4 | G5:6 F#5:2 E5:8 | D5:6 G5:2 B5:8 | A5:12 F#5:4 |"
                           "G5:6 F#5:2 E5:4 B4:4 | C5:6 E5:2 G5:8 | A5:6 G5:2 E5:4 C5:4 | D#5:8 F#5:8";
    // Belongs to progression_b, and like the other tune it fills 128 steps. The 4-step rest closes
    // its first half.
    const char* melody_b = "C6:8 B5:4 A5:4 | G5:8 E5:8 | A5:4 B5:4 C6:4 E6:4 | D#6:12 .:4 |"
                           "E5:8 G5:8 | F#5:8 A5:8 | B5:16 | D#5:4 F#5:4 A5:4 B5:4";
    const char* taiko = "X.....x.x...x...";
    // Seven silent bars and a fill on steps 8, 10 and 12 to 15, so it needs an 8-bar section to be
    // heard.
    const char* tom8 = pattern({{"................", 7}, {"........x.x.xxxx", 1}});
    // Notes start on steps 0, 3, 6, 8, 11 and 14, which is 3-3-2 twice in a bar. Each is held for
    // two steps; the "." cuts the longer groups short so they stay separate. The brass "x-.x-.x-"
    // lands on the first three of these starts, so the two should move together.
    const char* tresillo = "0-.0-.0-0-.0-.0-";
    const char* progression_a = "Em C G D Em C Am B";
    const char* progression_b = "Am Em Am B C D B B";
    // The arp's "0123" climbs a triad to its octave, and the B sections turn it round as "3210".
    // In the build the taiko is a single 64-step text whose bars hold 2, 4, 8 and 16 hits, so it
    // doubles each bar while the snare roll swells. The snare track is used only there. The last B
    // chord leads back to the E minor of the intro.
    s.sections = {
        {"intro", 4, "Em C Em B",
         {
             {"celli", tresillo},
             {"arp", pattern({{"................", 2}, {"0123012301230123", 2}}), 0.8f},
             {"pad", "x---------------", 0.8f},
             {"taiko", taiko},
             {"shaker", pattern({{"................", 1}, {"oxoxoxoxoxoxoxox", 3}})},
             {"tom", pattern({{"................", 3}, {"....x.x.x.xxxxxx", 1}})},
         }},
        {"A", 8, progression_a,
         {
             {"horn", melody_a},
             {"arp", "0123012301230123"},
             {"celli", tresillo},
             {"bass", tresillo},
             {"pad", "x---------------"},
             {"taiko", taiko},
             {"kick", "x.......x......."},
             {"clap", "....x.......x..."},
             {"shaker", "oxoxoxoxoxoxoxox"},
             {"tom", tom8},
             {"crash", "X;"},
         }},
        {"B", 8, progression_b,
         {
             {"horn", melody_b},
             {"arp", "3210321032103210"},
             {"celli", tresillo},
             {"bass", tresillo},
             {"brass", "x-.x-.x-........"},
             {"taiko", taiko},
             {"kick", "x.......x......."},
             {"clap", "....x.......x..."},
             {"shaker", "oxoxoxoxoxoxoxox"},
             {"tom", tom8},
             {"crash", "X;"},
         }},
        {"break", 4, "Em D C B",
         {
             {"celli", "0---------------"},
             {"arp", "0123012301230123", 0.6f},
             {"pad", "x---------------"},
             {"taiko", "X..x..x.X..x..x."},
             {"tom", pattern({{"................", 3}, {"x.x.x.x.xxxxxxxx", 1}})},
         }},
        {"A2", 8, progression_a,
         {
             {"horn", melody_a},
             {"arp", "0123012301230123"},
             {"celli", tresillo},
             {"bass", tresillo},
             {"brass", "x-.x-.x-........"},
             {"pad", "x---------------"},
             {"taiko", taiko},
             {"kick", "x.......x......."},
             {"clap", "....x.......x..."},
             {"shaker", "oxoxoxoxoxoxoxox"},
             {"tom", tom8},
             {"crash", "X;"},
         }},
        {"B2", 8, progression_b,
         {
             {"horn", melody_b},
             {"arp", "3210321032103210"},
             {"celli", tresillo},
             {"bass", tresillo},
             {"brass", "x-.x-.x-....x-.."},
             {"pad", "x---------------"},
             {"taiko", taiko},
             {"kick", "x.......x.x....."},
             {"clap", "....x.......x..."},
             {"shaker", "oxoxoxoxoxoxoxox"},
             {"tom", tom8},
             {"crash", "X;"},
         }},
        {"build", 4, "C Am B B",
         {
             {"arp", "0123012301230123"},
             {"celli", "0-0-0-0-0-0-0-0-"},
             {"bass", "0-0-0-0-0-0-0-0-"},
             {"pad", "x---------------"},
             {"taiko", "X.......X.......X...X...X...X...X.x.X.x.X.x.X.x.XxXxXxXxXxXxXxXx"},
             {"snare", pattern({{"2...3...3...4...", 1}, {"4.4.5.5.5.5.6.6.", 1}, {"5555666677778888", 1}, {"8888999999999999", 1}})},
             {"crash", "X;"},
         }},
    };
    return s;
}

// ---- The list ----

const std::vector<Song>& songs_all() {
    // Built on the first call and kept, so the builders run once and later calls return the same
    // list; the language guards this against two threads arriving together. The initializer list
    // copies each song's vectors, but the copied lines still point to the same texts. A first call
    // from another source file's static initializer could come before pattern_store exists, so
    // call this only once main has started.
    static const std::vector<Song> songs = {song_menu(), song_garden(), song_battle_01(), song_battle_02()};
    return songs;
}
