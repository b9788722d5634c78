// Field drawing: the world-space half of the game screen's frame. The camera maps world
// units (256 to a tile, y down) to window pixels; through it go the tiles (one batch per
// tile type), the ground decals, the entities in depth order with their shadows and the home
// tree's status plate, the particles, the hedge border, the markers of the active spawn lanes
// and the held tool's placement marker. It reads the simulation and changes none of it.
#pragma once

#include <cstdint>

struct Entity;

// ---- coordinates ----

// Projection centred on the window, one unit per pixel, y down; view = scale(zoom) x
// translate(-centre). Keeps both matrices in field_view for pointer_to_world.
void field_set_camera();
void use_screen_space();  // window pixels, origin top-left, identity view (HUD and overlays)
// The cached texture, or null without a line: the game's textures are all loaded at start-up,
// and a missing one must not print every frame.
struct Texture__Type;
Texture__Type* cached_texture(const char* name);

// ---- drawing ----

void field_draw();              // camera, background, tiles, decals, entities, particles, border, lane markers
void draw_field_tiles();        // one batch per tile type: dirt, dark dirt, then grass over them
// A new game, or new tile pictures: each tile sheet's opacity is read again when next drawn.
void field_tiles_changed();
void draw_entities();           // shadows in one batch, then the sprites in depth order, a batch per run of one sheet
void draw_field_border();       // background beyond the edges, then the edge and corner pieces in one batch
void draw_placement_preview();  // yellow or red tile marker under the mouse (world space; the HUD calls it)

// ---- depth order and sprite scaling (shared with the tests) ----

// Ground-layer entities first; then by bottom edge, then by right edge (both ascending).
int entity_draw_order(const Entity* a, const Entity* b);  // -1, 0 or 1
// Multiplier of an entity's scale for its pop-in progress t: an elastic ease-out that never
// drops below 0.75, so anything whose pop stays 0 (all but plants) draws at 0.75.
float pop_in_factor(float t);
// Horizontal scale of an entity's shadow for a shadow picture shadow_width pixels wide; 0 when
// it casts none (plants, the home tree, explosions, the dead). The vertical scale is 0.75 of it.
float shadow_scale(const Entity* e, float shadow_width);
