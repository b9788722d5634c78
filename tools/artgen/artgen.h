// The asset generator's areas. Each gen_* writes its files under the asset root; the art_*
// portraits are the single frames the HUD icons and the tutorial pages reuse.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

// ---- generators, one per area ----------------------------------------------------------------
void gen_plants(const std::string& root);   // entity/daisy … entity/rocket_plant
void gen_enemies(const std::string& root);  // entity/grunt … entity/goliath
void gen_props(const std::string& root);    // projectiles, home tree, coins, explosion
bool gen_tiles(const std::string& root);    // tilesets and levels/level00.png … level03.png; false if a level misfits
bool gen_gardens(const std::string& root);  // levels/level01.png … level03.png (called by gen_tiles)
void gen_effects(const std::string& root);  // particles, decals, shadow, border
void gen_hud(const std::string& root);      // hud.png
// The page generators return false when a page's layout check finds text touching another block.
bool gen_pages(const std::string& root, const std::string& font_path);     // title, credits, link overlays
bool gen_tutorial(const std::string& root, const std::string& font_path);  // tutorial/00 … 08
void gen_pad_buttons(const std::string& root, const std::string& font_path);  // pad_buttons.png: prompts' buttons
void gen_icons(const std::string& folder);  // the desktop icon at 32, 64, 128 and 256 px (not an asset)

// ---- levels ----------------------------------------------------------------------------------
// Writes a layout of tile types in the game's level colours; false (with a line) when a grass
// tile's neighbours make a shape the auto-tiler draws wrongly, or the tree's plate is not ground.
bool write_level_picture(const std::vector<int>& tiles, int w, int h, const std::string& path);
std::vector<int> garden_layout(int index, int& w, int& h);  // the built-in gardens after the first
int garden_art_count();

// ---- portraits (art resolution, outlined) ------------------------------------------------------
enum ArtPlant { ART_DAISY, ART_BRAMBLE, ART_HEDGE_WALL, ART_BELL_PLANT, ART_ROCKET_PLANT, ART_PLANT_COUNT };
enum ArtEnemy { ART_GRUNT, ART_SOLDIER, ART_BARBARIAN, ART_DRIPPER, ART_GOLIATH, ART_ENEMY_COUNT };
enum ArtCoin { ART_COPPER, ART_SILVER, ART_GOLD };

int plant_stage_count(int plant);          // growth stages: the last stage index
Image art_plant(int plant, int stage);     // 64 x 64
Image art_enemy(int enemy, int frame);     // 64 x 64 (the goliath 256 x 192)
Image art_home_tree(int frame);            // 256 x 256
Image art_coin(int coin, int frame);       // 32 x 32
Image art_rocket(int frame);               // 80 x 80, pointing right
Image art_item_icon(int item);             // 32 x 32: 0 fertilizer, 1 insta-grow, 2 shovel, 3 summoning bell

// Small shared scene pieces.
void draw_mound(Image& img, float cx, float cy, float rx, float ry);  // a planting mound of soil
void draw_glow_eye(Image& img, int x, int y, int size);               // a tar creature's glowing eye
void draw_paper_panel(Image& page, int x, int y, int w, int h);       // a sheet of paper (sizes multiples of 4)
