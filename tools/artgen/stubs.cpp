#include "artgen.h"
void gen_effects(const std::string&) {}
void gen_hud(const std::string&) {}
void gen_pages(const std::string&, const std::string&) {}
void gen_tutorial(const std::string&, const std::string&) {}
Image art_item_icon(int) { return image_make(32,32); }
