/*
 * Checks a number when it is read, not when it is built, and compares texts by the cheapest test
 * first.
 */
#include "core/basic/BasicValue.h"

#include "base/Unicode.h"
#include "core/engine/CalculatorError.h"

#include <cmath>

namespace kx57 {

double BasicValue::number() const
{
    if (kind_ == Kind::string)
        throw CalculatorError::domain("A numeric expression is required.");
    // A NaN is reported as an overflow too, just like an infinity.
    if (!std::isfinite(number_))
        throw CalculatorError::overflow();
    return number_;
}

bool operator==(const BasicValue& a, const BasicValue& b)
{
    if (a.kind_ != b.kind_)
        return false;
    if (a.kind_ == BasicValue::Kind::number)
        return a.number_ == b.number_;
    if (a.text_ == b.text_)
        return true;
    // ASCII texts are canonically equal only if their bytes match, which was just ruled out; "é"
    // as one scalar or as e plus accent needs the full comparison.
    if (Unicode::isAscii(a.text_) && Unicode::isAscii(b.text_))
        return false;
    return Unicode::canonicallyEqual(a.text_, b.text_);
}

} // namespace kx57
