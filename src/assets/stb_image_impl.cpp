// The one translation unit that compiles stb_image (PNG only: the game ships nothing else).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
