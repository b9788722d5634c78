#include "artgen.h"
void gen_pages(const std::string&, const std::string&) {}
void gen_tutorial(const std::string&, const std::string&) {}
