/*
 * Builds and checks the parts of a request signature: Md5Hex digests through OpenSSL's EVP
 * interface, SessionKey digests the request date followed by the developer key, FormatRequestDate
 * and RequestDateNow write the date, ParseRequestDate reads it back as a local time_t, and
 * ConstantTimeEquals compares two texts.
 */
#include "RequestSignature.h"

#include <openssl/evp.h>

#include <cstdio>

namespace cloudproto {

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // On a failed digest the result is an empty string rather than 32 digits.
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr))
        return "";
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

std::string SessionKey(std::string_view requestDate, std::string_view developerKey) {
    std::string signed_(requestDate);
    signed_.append(developerKey);
    return Md5Hex(signed_);
}

std::string FormatRequestDate(const std::tm &when) {
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; 64 bytes is well above the
    // 19 characters of an in-range date.
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900,
             when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

std::string RequestDateNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a tm owned by the caller, so concurrent callers do not share the static
    // buffer that localtime uses.
    localtime_r(&now, &local);
    return FormatRequestDate(local);
}

namespace {

// `width` decimal digits at text[at]; false when any is not a digit.
bool Digits(std::string_view text, size_t at, size_t width, int *out) {
    // There is no bounds check here; ParseRequestDate calls it only after the length is known to
    // be 19.
    int v = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *out = v;
    return true;
}

}  // namespace

bool ParseRequestDate(std::string_view text, std::time_t *out) {
    // "YYYY-MM-DD hh:mm:ss"
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    int year, month, day, hour, minute, second;
    if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
        !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) ||
        !Digits(text, 17, 2, &second))
        return false;
    // Seconds up to 60 admit a leap second; the day is only checked against 31 here and against
    // its month after mktime.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return false;
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies to that local time.
    when.tm_isdst = -1;
    std::time_t t = mktime(&when);
    if (t == static_cast<std::time_t>(-1))
        return false;
    // mktime moves a day past the month's end into the next month: such a date was not written
    // by a clock.
    if (when.tm_mday != day || when.tm_mon != month - 1)
        return false;
    *out = t;
    return true;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte pair is visited and the differences are ORed together, so the loop does not stop
    // at the first mismatch; only a length difference returns early.
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace cloudproto
