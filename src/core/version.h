#pragma once

#include <QString>

// glibc's <sys/sysmacros.h> may define these as macros.
#ifdef major
#undef major
#endif
#ifdef minor
#undef minor
#endif

struct Version {
    static constexpr int major = 2;
    static constexpr int minor = 0;
    static constexpr int release = 9;

    // "2.0.9"
    static QString full();
};
