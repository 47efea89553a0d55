#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// This process's time zone, as the TZ variable gives it ("PST8"), for the
// life of the object; then the zone it had before.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray& zone)
        : m_was(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_was);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    // Thirteen hours ahead of UTC, and eight behind, neither with summer time.
    static constexpr auto ahead = "AUK-13";
    static constexpr auto behind = "PST8";

private:
    QByteArray m_was;
    bool m_wasSet;
};
