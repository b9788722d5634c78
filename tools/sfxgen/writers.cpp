// writers: the two file formats the game reads — RIFF WAV (16-bit PCM) for effects and Ogg
// Vorbis for music. Each file is written beside its final name and renamed into place, so an
// interrupted build never leaves a truncated asset that a later build would take as done.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sfxgen.h"

// Vorbis VBR quality 0.5 (about 160 kbit/s stereo): transparent for synthesised music and
// still quick to encode on a small machine.
static const float ogg_quality = 0.5f;
static const int ogg_block_frames = 1024;

static int16_t to_pcm16(float v) {
    long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    return (int16_t)q;
}

static void put_u16(std::string& out, uint32_t v) {
    out.push_back((char)(v & 0xFF));
    out.push_back((char)((v >> 8) & 0xFF));
}

static void put_u32(std::string& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

static bool file_replace(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "sfxgen: cannot write %s\n", tmp.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool wav_write(const std::string& path, const Sound& s) {
    uint32_t data_bytes = (uint32_t)s.data.size() * 2;
    std::string out;
    out += "RIFF";
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);  // integer PCM
    put_u16(out, s.channels);
    put_u32(out, SAMPLE_RATE);
    put_u32(out, SAMPLE_RATE * s.channels * 2);
    put_u16(out, s.channels * 2);
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    for (float v : s.data) put_u16(out, (uint16_t)to_pcm16(v));
    return file_replace(path, out);
}

static void ogg_append_page(std::string& out, const ogg_page& page) {
    out.append((const char*)page.header, page.header_len);
    out.append((const char*)page.body, page.body_len);
}

bool ogg_write(const std::string& path, const Sound& s, int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (s.channels != 2 || vorbis_encode_init_vbr(&info, 2, SAMPLE_RATE, ogg_quality) != 0) {
        fprintf(stderr, "sfxgen: cannot set up the Vorbis encoder for %s\n", path.c_str());
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "sfxgen");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    // A fixed serial number: the stream bytes must not change between builds.
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::string out;
    ogg_packet header, header_comment, header_code;
    ogg_page page;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    while (ogg_stream_flush(&stream, &page) != 0) ogg_append_page(out, page);

    // Feed the samples in blocks; after the last one, a write of 0 frames closes the stream
    // and the final drain emits the page that carries the end-of-stream flag.
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) ogg_append_page(out, page);
            }
        }
    };
    int frames = sound_frames(s);
    for (int done = 0; done < frames; done += ogg_block_frames) {
        int n = std::min(ogg_block_frames, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int i = 0; i < n; i++) {
            buffer[0][i] = s.data[(size_t)(done + i) * 2];
            buffer[1][i] = s.data[(size_t)(done + i) * 2 + 1];
        }
        vorbis_analysis_wrote(&dsp, n);
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) ogg_append_page(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return file_replace(path, out);
}
