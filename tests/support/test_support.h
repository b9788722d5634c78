// Small helpers shared by the tests: scratch folders, files, and a WAV maker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string make_temp_dir();  // a fresh folder under /tmp, with a trailing slash
void write_file(const std::string& path, const void* data, size_t size);  // creates parent folders
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);
// A mono 16-bit 44.1 kHz sine WAV of the given length.
std::vector<uint8_t> make_wav(float seconds, float frequency);
// Replaces the fatal-error box so a test that reaches it aborts instead of waiting for a click.
void install_test_fatal_box();
