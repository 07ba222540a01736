// How the test driver managers hand a pair of texts over: by the ODBC rule,
// or, to stand in for iODBC, filling the whole length without a NUL.
#ifndef PELQUIN_TESTS_ODBC_TEXT_H
#define PELQUIN_TESTS_ODBC_TEXT_H

#include <sql.h>

#include <string.h>

#include <string>

// A text that does not fit is cut to length - 1 and terminated, and the
// result says so; overfilled, it fills all of length with no NUL and the
// result does not say so. Returns whether the caller learns of a cut.
inline bool copyText(const std::string& text, SQLCHAR* buffer, SQLSMALLINT length,
                     SQLSMALLINT* full, bool overfill) {
    if (full)
        *full = static_cast<SQLSMALLINT>(text.size());
    if (!buffer || length <= 0)
        return !text.empty();
    size_t room = static_cast<size_t>(length);
    if (overfill && text.size() >= room) {
        memcpy(buffer, text.data(), room);
        return false;
    }
    size_t n = text.size() < room - 1 ? text.size() : room - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n < text.size();
}

// The two texts of one SQLDrivers or SQLDataSources answer.
inline SQLRETURN deliverTexts(const std::string& first, SQLCHAR* firstBuffer,
                              SQLSMALLINT firstLength, SQLSMALLINT* firstFull,
                              const std::string& second, SQLCHAR* secondBuffer,
                              SQLSMALLINT secondLength, SQLSMALLINT* secondFull,
                              bool overfill = false) {
    bool cut = copyText(first, firstBuffer, firstLength, firstFull, overfill);
    cut = copyText(second, secondBuffer, secondLength, secondFull, overfill) || cut;
    return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

#endif
