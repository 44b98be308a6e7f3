#pragma once


namespace kx57 {

// A point in time as seconds since 2001-01-01 00:00:00 UTC: exactly the file form.
struct Date {
    double secondsSince2001 = 0;

    static Date now();
    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double unixEpochOffset = 978307200.0;

    friend bool operator==(const Date&, const Date&) = default;
    friend bool operator<(const Date& a, const Date& b) { return a.secondsSince2001 < b.secondsSince2001; }
    friend bool operator>(const Date& a, const Date& b) { return b < a; }
    friend bool operator<=(const Date& a, const Date& b) { return !(b < a); }
    friend bool operator>=(const Date& a, const Date& b) { return !(a < b); }
};

} // namespace kx57
