// Menu screens: the title art's slide-in intro, then the pages — the title page with its
// buttons, settings toggles and web links, the nine-page "How to Play" picture book, the
// credits picture, the garden chooser, the Options page and the difficulty choice that starts a game. Also owns start-up loading
// of the UI font and menu assets, which hands over to the game screen's loading.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "render/renderer.h"
#include "screens/ui.h"

struct Sound__Type;

enum MenuPage : int32_t {
    MENU_TITLE = 0,
    MENU_TUTORIAL = 1,
    MENU_CREDITS = 2,
    MENU_DIFFICULTY = 3,
    MENU_ABANDON = 4,  // "Abandon the saved run?" before a new game replaces it
    MENU_REPLAYS = 5,  // every replay kept, newest first (screens/replays_page.h)
    MENU_GARDENS = 6,  // the garden chooser after "Play" (screens/garden_chooser.h)
    MENU_OPTIONS = 7,  // volumes, fullscreen, top speed, keys (screens/options_page.h)
};

enum { MENU_TUTORIAL_PAGES = 9 };  // "tutorial/00.png" to "tutorial/08.png"
enum { MENU_PAGE_FLIP_SOUNDS = 11 };

// Set by menu_load_assets; the intro runs once per program run. The letterboxed page the
// menu lays out in is ui.h's menu_frame, recomputed at the start of every menu step.
struct MenuState {
    int32_t page;                 // MenuPage
    int32_t intro_stage;          // 0 sliding in, 1 waiting for a key or click, 2 menu shown; never goes back
    float layer_offsets[3];       // virtual pixels: title layers 0 (still), 1 (from the left), 2 (from the right)
    float intro_progress;         // −1 → 1: the first half is a pause, the second the slide
    float previous_progress;      // intro_progress one step earlier: sounds fire on its crossings
    int32_t tutorial_page;        // 0 .. MENU_TUTORIAL_PAGES − 1
    Sound__Type* page_flip_sounds[MENU_PAGE_FLIP_SOUNDS];  // "page_flip_000.wav" ..
    uint32_t tutorial_missing;    // bit per book page whose picture failed to load (tried once)
    uint32_t tutorial_pad_missing;  // the same for the pad families' copies: bit page × 3 + family
    bool store_link_hovered;      // set by the update, read by the draw
    bool first_social_link_hovered;
    bool second_social_link_hovered;
    // The saved run the title page offers to continue, as last known (shown on the button).
    int32_t continue_wave;        // the wave it is at; 0: nothing to continue
    int32_t continue_difficulty;  // 0 Easy, 1 Normal, 2 Hard
    int32_t abandon_difficulty;   // MENU_ABANDON: the difficulty chosen for the new game
};
extern MenuState menu;

// Where the title page's three links lead; the one place to change them.
struct MenuLinks {
    const char* store;          // the store page (bottom-right of the title page)
    const char* first_social;   // lower of the two social icons (bottom-left)
    const char* second_social;  // the one above it
};
extern const MenuLinks menu_links;

// Opens a URL in the desktop's browser (SDL_OpenURL: no shell involved); a failure is
// ignored. A seam so tests can see which link a click opened without starting a browser.
using OpenUrlFn = void (*)(const char* url);
extern OpenUrlFn menu_open_url_hook;

void menu_load_assets();  // start-up; ends by loading the game's assets
// Start-up: the interface font baked on a thread of its own while SDL and GL come up
// (font_bake_ahead_start); menu_load_assets takes it.
void menu_bake_font_ahead();
void menu_startup_textures(Array<const char*>* out);  // the pictures menu_load_assets loads, in its order
void menu_start_intro();  // title page, art outside the page, intro from the beginning (part of the above)
void menu_skip_intro();   // straight to the title page (a replay opened from the command line)
void menu_update(float dt);
// A digest of everything the menu's next frame shows (pages, intro, hover, pointer, volumes,
// window). The main loop compares it with the last drawn frame's to skip redrawing an idle
// menu: software GL would otherwise spend a core repainting the same picture 60 times a second.
uint64_t menu_frame_digest();
void menu_draw();

// ---- difficulty page layout (shared with the tests) ----

enum { MENU_DIFFICULTY_BUTTONS = 3 };  // "Easy", "Normal", "Hard"
struct DifficultyLayout {
    UiTextBox buttons[MENU_DIFFICULTY_BUTTONS];  // hit boxes: the same with records or without
    // "Best: wave N" beside each button with a record, on the button's baseline in a column
    // right of the widest button; the rectangle covers the text from its ascender to its
    // descender and its shadow. Zero size where there is no record.
    Rect captions[MENU_DIFFICULTY_BUTTONS];
};
void menu_difficulty_layout(DifficultyLayout* out);  // for the current menu_frame and best_waves
