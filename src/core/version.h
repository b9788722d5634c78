// The game's version. Its one source is the project() line of the top-level CMakeLists.txt,
// which the build passes in, so the title page, --version and the Debian package agree.
#pragma once

#if !defined(VW_VERSION_MAJOR) || !defined(VW_VERSION_TEXT)
#error "the build defines VW_VERSION_* from the project version"
#endif

inline constexpr int VERSION_MAJOR = VW_VERSION_MAJOR;
inline constexpr int VERSION_MINOR = VW_VERSION_MINOR;
inline constexpr int VERSION_PATCH = VW_VERSION_PATCH;
inline constexpr const char* VERSION_TEXT = VW_VERSION_TEXT;  // "major.minor.patch"
