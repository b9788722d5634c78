/*
 * Gives gen_tutorial an empty body, so calling it does nothing.
 */
#include "artgen.h"
void gen_tutorial(const std::string&, const std::string&) {}
