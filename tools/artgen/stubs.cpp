#include "artgen.h"
void gen_enemies(const std::string&) {}
void gen_props(const std::string&) {}
void gen_tiles(const std::string&) {}
void gen_effects(const std::string&) {}
void gen_hud(const std::string&) {}
void gen_pages(const std::string&, const std::string&) {}
void gen_tutorial(const std::string&, const std::string&) {}
