#pragma once

#include "base/Date.h"
#include "base/Uuid.h"

#include <string>

namespace kx57 {

// One line of the calculation tape; identified by id. No equality: two entries
// with the same texts are still different lines.
struct HistoryEntry {
    Uuid id;
    std::string expression; // as typed, with any store arrow
    std::string result;     // the formatted answer
    Date date;

    HistoryEntry(Uuid id, std::string expression, std::string result, Date date)
        : id(id), expression(std::move(expression)), result(std::move(result)), date(date)
    {
    }

    // A new line made now, with a fresh random id.
    HistoryEntry(std::string expression, std::string result)
        : HistoryEntry(Uuid::random(), std::move(expression), std::move(result), Date::now())
    {
    }
};

} // namespace kx57
