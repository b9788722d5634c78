// Shelf packing of animation frames and the ".anm" writer.
#include "sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

// Packs scaled frames into one growing image and turns the clips that refer to them into text.
// Both clip functions place their frames through sheet_add_frame, in call order, and it advances
// the shelf position kept in the Sheet. sheet_save comes last, since it writes the image and clips
// as they stand at that moment.
Sheet sheet_make(int width, int y0) {
    Sheet s;
    s.width = width;
    s.image = image_make(width, std::max(1, y0));
    s.shelf_x = 0;
    s.shelf_y = y0;
    s.shelf_h = 0;
    return s;
}

SheetFrame sheet_add_frame(Sheet& sheet, const Image& art, int scale, float duration) {
    int w = art.w * scale, h = art.h * scale;
    // A frame that exactly fills the row stays on it: at width 256, a 64-wide frame fits at x 192,
    // and the next one opens a shelf.
    if (sheet.shelf_x + w > sheet.width) {  // open a new shelf under the current one
        sheet.shelf_y += sheet.shelf_h;
        sheet.shelf_x = 0;
        sheet.shelf_h = 0;
    }
    // The painted part starts as the whole frame, which is what a fully clear frame keeps.
    SheetFrame f{sheet.shelf_x, sheet.shelf_y, w, h, duration, sheet.shelf_x, sheet.shelf_y, 0, 0};
    int left = art.w, top = art.h, right = -1, bottom = -1;
    for (int y = 0; y < art.h; y++)
        for (int x = 0; x < art.w; x++)
            if (art.px[(size_t)y * art.w + x].a != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right >= 0) {
        // Bounds are inclusive art pixels: left 3, right 10 at scale 4 gives an offset of 12 and a
        // width of 32.
        f.px = f.x + left * scale, f.py = f.y + top * scale;
        f.pw = (right - left + 1) * scale, f.ph = (bottom - top + 1) * scale;
    }
    if (f.y + h > sheet.image.h) {
        Image grown = image_make(sheet.width, f.y + h);
        // The flat copy keeps every row in place only because both images have the same width.
        std::copy(sheet.image.px.begin(), sheet.image.px.end(), grown.px.begin());
        sheet.image = std::move(grown);
    }
    blit(sheet.image, art, f.x, f.y, scale);
    sheet.shelf_x += w;
    sheet.shelf_h = std::max(sheet.shelf_h, h);
    return f;
}

void sheet_add_clip_timed(Sheet& sheet, const std::string& name, bool loop, const std::vector<Image>& frames,
                          int scale, const std::vector<float>& durations) {
    SheetClip clip{name, loop, {}};
    // A short duration list repeats its last entry: two durations over four frames are used as 0,
    // 1, 1, 1.
    for (size_t i = 0; i < frames.size(); i++)
        clip.frames.push_back(sheet_add_frame(sheet, frames[i], scale, durations[std::min(i, durations.size() - 1)]));
    sheet.clips.push_back(clip);
}

void sheet_add_clip(Sheet& sheet, const std::string& name, bool loop, const std::vector<Image>& frames, int scale,
                    float duration) {
    sheet_add_clip_timed(sheet, name, loop, frames, scale, {duration});
}

std::string anm_text(const std::vector<SheetClip>& clips) {
    std::string out;
    char line[160];
    for (const SheetClip& c : clips) {
        out += "BEGINANIM\n";
        out += "    NAME " + c.name + "\n";
        if (c.loop) out += "    LOOP\n";
        for (const SheetFrame& f : c.frames) {
            std::snprintf(line, sizeof line, "    CLIP %d %d %d %d %.4g", f.x, f.y, f.w, f.h, f.duration);
            out += line;
            if (f.px != f.x || f.py != f.y || f.pw != f.w || f.ph != f.h) {
                std::snprintf(line, sizeof line, " %d %d %d %d", f.px, f.py, f.pw, f.ph);
                out += line;
            }
            out += "\n";
        }
        out += "ENDANIM\n";
    }
    return out;
}

void sheet_save(const Sheet& sheet, const std::string& root, const std::string& stem) {
    std::string base = root + "/textures/" + stem;
    if (!texture_write_png(sheet.image, base + ".png")) std::fprintf(stderr, "artgen: cannot write %s.png\n", base.c_str());
    if (sheet.clips.empty()) return;
    // Binary mode keeps the line ends as plain "\n" on every platform.
    std::ofstream f(base + ".anm", std::ios::binary);
    f << anm_text(sheet.clips);
}
