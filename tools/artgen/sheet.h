// Sprite sheets with their animation sets: frames drawn at art resolution are scaled up and
// packed left to right in shelves; the clips are written as the game's ".anm" text.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

struct SheetFrame {
    int x, y, w, h;  // texture pixels
    float duration;  // seconds
    // The painted part: the smallest rectangle holding every texel that is not clear. The game
    // draws only this part, which gives the same pixels with fewer fragments.
    int px, py, pw, ph;
};

struct SheetClip {
    std::string name;
    bool loop;
    std::vector<SheetFrame> frames;
};

struct Sheet {
    Image image;                  // grows downwards as frames are added
    int width;                    // fixed width in texture pixels
    int shelf_x, shelf_y, shelf_h;  // the open shelf of the packer
    std::vector<SheetClip> clips;
};

// A sheet of the given width; frames start at top y0 (room above is for fixed regions).
Sheet sheet_make(int width, int y0 = 0);
// Places one frame drawn at art resolution, scaled by `scale`, and returns where it went.
SheetFrame sheet_add_frame(Sheet& sheet, const Image& art, int scale, float duration);
// Adds a clip made of the given art frames, all with one duration.
void sheet_add_clip(Sheet& sheet, const std::string& name, bool loop, const std::vector<Image>& frames, int scale,
                    float duration);
// Same, with one duration per frame.
void sheet_add_clip_timed(Sheet& sheet, const std::string& name, bool loop, const std::vector<Image>& frames,
                          int scale, const std::vector<float>& durations);
// Writes <root>/textures/<stem>.png and, when the sheet has clips, <stem>.anm.
void sheet_save(const Sheet& sheet, const std::string& root, const std::string& stem);
// The .anm text for a list of clips. A frame whose painted part is smaller than the frame
// carries the part as four more numbers on its CLIP line.
std::string anm_text(const std::vector<SheetClip>& clips);
