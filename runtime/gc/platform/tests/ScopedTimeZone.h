// runtime/gc/platform/tests/ScopedTimeZone.h: sets TZ for a test's duration
// and puts the old value back. Zones are written as rules ("PST8PDT,M3.2.0,
// M11.1.0"), so no zone database is needed.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace tvmplus {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

} // namespace tvmplus
