// The main loop: one pass drains the events, runs as many fixed steps (STEP_SECONDS each) as the
// elapsed real time allows (up to a bound after a stall), draws and presents one frame; the
// active screen is reached through the screen table. Without vertical sync (virtual displays,
// some drivers) the pass sleeps to the display's refresh rate instead of spinning a core.
#include <SDL.h>

#include <cassert>
#include <ctime>

#include "app/app.h"
#include "app/frame_stats.h"
#include "app/screen_table.h"
#include "core/hash.h"
#include "core/step.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/settings.h"
#include "app/main_loop.h"
#include "platform/window_state.h"
#include "render/frame.h"
#include "screens/focus.h"
#include "screens/game_screen.h"
#include "screens/menu.h"
#include "screens/prompts.h"

struct LoopState {
    float accumulator;      // real seconds not yet consumed by steps
    LoopClockFn clock;      // the counter the loop reads; null: SDL's performance counter
    uint64_t frequency;     // its counts a second; 0 before the first pass on SDL's
    uint64_t last_counter;  // counter at the start of the previous pass
    FrameGate gate;         // whether a pass draws (no vsync only)
    Pacer pacer;            // when the next pass may start (no vsync only)
    SDL_GLContext interval_context;  // the context swap_interval was read for
    int swap_interval;      // its swap interval: set once at start-up, so read once per context
};
static LoopState loop;

// ---- the clock ----

static uint64_t loop_now() { return loop.clock ? loop.clock() : SDL_GetPerformanceCounter(); }

void loop_set_clock(LoopClockFn now, uint64_t frequency) {
    assert(!now || frequency > 0);
    loop.clock = now;
    loop.frequency = now ? frequency : 0;  // SDL's is read again by the next pass
    loop.last_counter = now ? now() : 0;
    loop.accumulator = 0.0f;
    loop.pacer = Pacer{};  // its deadline was in the other clock's counts
}

// The key the player bound to the action, by its place on the keyboard or by what it types:
// an event made by hand (a test, an input tool) may carry only one of the two.
static bool event_is_action(const SDL_Keysym& k, KeyAction a) {
    SDL_Scancode code = key_scancode(settings.keys[a]);
    return k.scancode == code || (k.sym != SDLK_UNKNOWN && k.sym == SDL_GetKeyFromScancode(code));
}

static void handle_event(const SDL_Event& e) {
    input_handle_event(e);
    switch (e.type) {
    case SDL_TEXTINPUT: input_add_text(e.text.text); break;
    case SDL_MOUSEWHEEL: input_set_wheel((float)e.wheel.x, (float)e.wheel.y); break;
    case SDL_CONTROLLERDEVICEADDED:
        if (!Input.controller) input_open_controller();  // a second pad leaves the one in hand alone
        pad_note_connected();
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        SDL_Joystick* open = Input.controller ? SDL_GameControllerGetJoystick(Input.controller) : nullptr;
        if (!open || SDL_JoystickInstanceID(open) != e.cdevice.which) break;  // not the pad in use
        input_open_controller();  // closes it; another pad still plugged in takes over
        pad_note_connected();
        pad_reset();
        game_focus_lost();  // the player lost their controls: a running game pauses
        break;
    }
    case SDL_QUIT:
        stop_music();
        App.running = false;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED) App.maximized = true;
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) App.maximized = false;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) loop.gate.redraw = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) game_focus_lost();  // another window took the keys
        break;
    case SDL_KEYDOWN: {
        bool alt = (SDL_GetModState() & (KMOD_LALT | KMOD_RALT)) != 0;
        SDL_Keycode key = e.key.keysym.sym;
        if ((key == SDLK_RETURN && alt) || event_is_action(e.key.keysym, ACTION_FULLSCREEN)) set_fullscreen(!App.fullscreen);
        if (event_is_action(e.key.keysym, ACTION_STATISTICS) && !e.key.repeat) frame_stats_toggle();
        break;
    }
    default: break;
    }
}

void apply_requested_screen() {
    if (requested_screen == active_screen) return;
    ScreenId from = active_screen;
    active_screen = requested_screen;
    const ScreenRow& row = screen_row(active_screen);
    if (row.enter) row.enter(from);
}

static void run_step(float dt) {
    audio_update();
    input_snapshot();
    pad_step(dt);
    apply_requested_screen();
    cursor_reset();
    ui_size_update();  // a resize or the Options page may change the size that fits
    const ScreenRow& row = screen_row(active_screen);
    focus_begin_step(row.is_page(), dt);
    row.update(dt);
    focus_end_step();
    input_end_step();
    App.step_count++;
}

uint32_t run_due_steps(float* accumulator, float dt, void (*step)(float)) {
    uint32_t steps = 0;
    while (*accumulator >= dt) {
        // Fast-forward runs more of the same steps, never longer ones: the game at 3x is the
        // game at 1x, sooner. The count is read again for each step of real time, so a pause
        // or a switch of speed takes effect at the next one.
        int32_t n = game_steps_per_tick();
        App.tick_steps = n;
        for (int32_t i = 0; i < n; i++) {
            App.step_in_tick = i;
            audio_tick_step(i, n);
            step(dt);
        }
        App.step_in_tick = 0;
        App.tick_steps = 1;
        audio_tick_step(0, 1);
        *accumulator -= dt;
        steps += (uint32_t)n;
    }
    return steps;
}

// An idle menu shows the same picture pass after pass; without vertical sync (software GL)
// repainting it costs a whole core, so an unchanged menu frame is not drawn again. The game
// screen always animates and is drawn every pass.
uint64_t loop_menu_digest() {
    uint64_t pad = focus_digest() ^ (prompts_shown() ? 0x9e3779b97f4a7c15ull : 0);  // the focus frame, the prompts
    // The page's digest and the statistics', folded in a word at a time from 0.
    return fnv1a_word(fnv1a_word(0, menu_frame_digest()), frame_stats_digest(&frame_stats)) ^ pad;
}

// The digest covers what the menu's pages show, but not every page keeps all of its state
// in the records it hashes (a list scrolled by the wheel, say). What input changes there is
// still drawn within half a second: until a frame has been drawn 30 passes after the last
// event, an unchanged menu is drawn again every 30 passes. A menu nobody touches is drawn once
// more after the last event and then left alone: a redraw twice a second was most of an idle
// title page's processor time (each full frame is tens of milliseconds of software GL).
enum { MAX_UNDRAWN_PASSES = 30 };

void frame_gate_input(FrameGate* gate, bool events) {
    if (events) {
        gate->passes_since_input = 0;
        gate->drawn_settled = false;
    } else if (gate->passes_since_input < MAX_UNDRAWN_PASSES) {
        gate->passes_since_input++;
    }
}

bool frame_gate_needed(FrameGate* gate, ScreenId screen, bool vsync, uint64_t digest, bool hidden) {
    if (!screen_row(screen).idle_digest || vsync) return true;
    // Coming back from the game, the window still shows a game frame whatever the digest says.
    bool settling = !gate->drawn_settled && gate->passes_undrawn >= MAX_UNDRAWN_PASSES;
    bool needed = gate->redraw || gate->drawn_screen != screen || digest != gate->drawn_digest || settling || hidden;
    gate->drawn_digest = digest;
    return needed;
}

void frame_gate_drawn(FrameGate* gate, ScreenId screen) {
    gate->passes_undrawn = 0;
    gate->drawn_settled = gate->passes_since_input >= MAX_UNDRAWN_PASSES;
    gate->redraw = false;
    gate->drawn_screen = screen;
}

bool frame_gate_idle(const FrameGate* gate, ScreenId screen, bool drew) {
    return screen_row(screen).idle_digest && !drew && gate->drawn_settled;
}

uint64_t pacer_wait(Pacer* pacer, uint64_t now, uint64_t period) {
    // Deadlines advance by whole periods so the average rate is exact; after a stall the
    // schedule restarts from now rather than racing to catch up.
    if (pacer->deadline == 0 || now > pacer->deadline + period) pacer->deadline = now;
    pacer->deadline += period;
    return now < pacer->deadline ? pacer->deadline - now : 0;
}

// The swap interval of the current context. Asking the driver costs a trip to the window system
// on some, twice a pass; the interval is only set when the context is made (renderer_gl_setup).
static int loop_swap_interval() {
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (context != loop.interval_context) {
        loop.interval_context = context;
        loop.swap_interval = SDL_GL_GetSwapInterval();
    }
    return loop.swap_interval;
}

// Sleeps out the rest of one display refresh when the swap did not wait for one. A menu that sits
// idle waits for the window system instead, up to IDLE_WAIT_REFRESHES refreshes: an event ends
// the wait at once, and the steps the wait let fall due all run in the next pass. With a
// joystick present SDL can only wait by polling every millisecond, so the plain sleep stays.
static void pace_pass(bool idle) {
    if (loop_swap_interval() != 0) return;
    SDL_DisplayMode mode;
    int hz = 60;
    int display = SDL_GetWindowDisplayIndex(App.window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    if (idle && SDL_NumJoysticks() == 0) {
        SDL_WaitEventTimeout(nullptr, IDLE_WAIT_REFRESHES * 1000 / hz);
        return;
    }
    uint64_t wait = pacer_wait(&loop.pacer, loop_now(), loop.frequency / (uint64_t)hz);
    if (wait > 0) {
        uint64_t wait_ns = wait * 1000000000ull / loop.frequency;
        timespec ts = {(time_t)(wait_ns / 1000000000ull), (long)(wait_ns % 1000000000ull)};
        nanosleep(&ts, nullptr);
    }
}

uint32_t run_frame() {
    if (loop.frequency == 0) {
        loop.frequency = SDL_GetPerformanceFrequency();
        loop.last_counter = loop_now();
    }
    uint64_t pass_start = loop_now();
    loop.accumulator += (float)(pass_start - loop.last_counter) / (float)loop.frequency;
    loop.last_counter = pass_start;
    uint32_t window_flags = SDL_GetWindowFlags(App.window);
    App.fullscreen = (window_flags & SDL_WINDOW_FULLSCREEN) != 0;
    if (!(window_flags & SDL_WINDOW_HIDDEN)) app_trim_startup_heap();  // off the way to the first frame

    SDL_Event e;
    bool events = false;
    while (SDL_PollEvent(&e)) {
        handle_event(e);
        events = true;
    }
    frame_gate_input(&loop.gate, events);

    // A long stall pauses a running game before the ticks that are left run (paused, one step
    // each); any stall past the bound loses its overdue ticks.
    if (loop.accumulator >= (float)PAUSING_STALL_TICKS * STEP_SECONDS) game_focus_lost();
    const float most = (float)MAX_CATCH_UP_TICKS * STEP_SECONDS;
    if (loop.accumulator > most) loop.accumulator = most;
    uint32_t steps = run_due_steps(&loop.accumulator, STEP_SECONDS, run_step);

    bool hidden = (SDL_GetWindowFlags(App.window) & SDL_WINDOW_HIDDEN) != 0;
    bool vsync = loop_swap_interval() != 0;
    const ScreenRow& row = screen_row(active_screen);
    bool drew = frame_gate_needed(&loop.gate, active_screen, vsync, row.idle_digest ? row.idle_digest() : 0, hidden);
    if (drew) {
        draw_frame();
        SDL_GL_SwapWindow(App.window);
        frame_gate_drawn(&loop.gate, active_screen);
    } else {
        loop.gate.passes_undrawn++;
    }
    uint64_t presented = loop_now();
    frame_stats_pass(&frame_stats, presented, loop.frequency, steps, drew, presented - pass_start);
    pace_pass(frame_gate_idle(&loop.gate, active_screen, drew));

    if (SDL_GetWindowFlags(App.window) & SDL_WINDOW_HIDDEN) SDL_ShowWindow(App.window);
    return steps;
}
