#include "core/engine/ExpressionFunctions.h"
#include "core/engine/ExpressionLexer.h"
#include "core/engine/ExpressionProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace kx57;
using namespace kx57::expression;

namespace {

// Arguments on both sides of every domain edge and quarter turn, and ones
// that fail: negatives, zero, non-integers, beyond a factorial's reach.
const std::vector<double> samples{-720, -270, -180, -90, -45, -2.5, -1, -0.5, -0.0, 0, 1e-300, 0.5, 1, 2, 2.5, 3,
                                  7, 30, 45, 90, 170.5, 180, 360, 1e6, 1e300};

std::string upper(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Each row of the list is found by its name (in any case), lexed to its id,
// compiled to its own call op, and evaluated by both evaluators as the row's
// value says, failures included: one table over the list, so a new row is
// tested as it is added.
TEST(ExpressionFunctionList, EveryFunctionGoesFromItsNameToTheSameValueInBothEvaluators)
{
    std::set<ExpressionProgram::Op> calls;
    for (std::size_t i = 0; i < functionCount; ++i) {
        const auto id = static_cast<FunctionId>(i);
        const FunctionInfo& info = functionInfo(id);
        const bool one = info.arguments == FunctionArguments::one;
        SCOPED_TRACE(std::string(info.name));
        EXPECT_EQ(functionNamed(info.name), id);
        EXPECT_EQ(functionNames[i], info.name);

        const ExpressionProgram::Op call = ExpressionProgram::callOf(id);
        EXPECT_TRUE(calls.insert(call).second) << "a call op shared with another function";
        EXPECT_EQ(ExpressionProgram::effect(call), one ? 0 : -1);

        const std::string text = upper(info.name) + (one ? "(X)" : "(X, 3)");
        const LexedExpression lexed = ExpressionLexer::scan(text);
        ASSERT_EQ(lexed.tokens.front().nameClass, NameClass::function);
        EXPECT_EQ(lexed.tokens.front().function, static_cast<std::int8_t>(i));

        double x = 0;
        const ExpressionProgram program = ExpressionProgram::compile(lexed, ExpressionScope{nullptr, &x});
        ASSERT_FALSE(program.failure()) << program.failure()->errorDescription();
        for (const AngleMode mode : {AngleMode::radians, AngleMode::degrees}) {
            constexpr std::size_t lanes = ExpressionProgram::lanes;
            std::vector<double> stack((program.stackSize() + 1) * lanes);
            std::array<double, lanes> values{};
            bool valid[lanes] = {};
            program.runLanes(mode, samples.data(), samples.size(), stack.data(), values.data(), valid);
            for (std::size_t k = 0; k < samples.size(); ++k) {
                x = samples[k];
                double expected = 0;
                const Fault fault = one ? ExpressionFunctions::apply(id, x, mode, expected)
                                        : ExpressionFunctions::apply(id, x, 3, mode, expected);
                if (fault == Fault::none)
                    finish(expected);
                SCOPED_TRACE(testing::Message() << "x = " << x << " in " << rawValue(mode));
                try {
                    const double value = program.evaluate(mode);
                    ASSERT_EQ(fault, Fault::none) << "evaluated to " << value;
                    EXPECT_EQ(value, expected);
                    EXPECT_EQ(std::signbit(value), std::signbit(expected));
                } catch (const CalculatorError& error) {
                    EXPECT_EQ(error, errorFor(fault));
                    EXPECT_NE(fault, Fault::none) << error.errorDescription();
                }
                EXPECT_EQ(valid[k], fault == Fault::none);
                if (valid[k] && fault == Fault::none) {
                    EXPECT_EQ(values[k], expected);
                    EXPECT_EQ(std::signbit(values[k]), std::signbit(expected));
                }
            }
        }
    }
    EXPECT_EQ(calls.size(), functionCount);
}
