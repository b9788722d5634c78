// Checking a replay from the command line (`velderwick --verify FILE`): plays it headless and
// prints one line: "<file>: N waves, K kills, S steps: ok" (exit 0); the first wave whose hash
// differs (exit 1); or why the file cannot be played, as a "[Replay]:" line (exit 2).
#pragma once

int replay_verify(const char* path);
