/*
 * Checks the text made from a set of named pass or fail results: a JSON object followed by a title
 * line with the count, or by an optional diagnostic once a result is false. Both tests cut the
 * text behind the closing brace and parse the front part, so layout and values are checked apart.
 */
#include "app/shell/SmokeReport.h"

#include "base/Json.h"

#include <gtest/gtest.h>

namespace kx57 {
namespace {

TEST(SmokeReport, PassingReportIsSortedJsonThenTitleLine)
{
    const SmokeReport::Results results{{"zoom", true}, {"alpha", true}, {"ans", true}};
    const std::string text = SmokeReport::text(results, "UI model smoke tests: ", "unused");

    const auto titleAt = text.rfind("}\n");
    ASSERT_NE(titleAt, std::string::npos);
    EXPECT_EQ(text.substr(titleAt + 2), "UI model smoke tests: 3 passed\n");

    const Json::Value json = Json::parse(text.substr(0, titleAt + 1));
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), 3u);
    EXPECT_TRUE(json.at("zoom").get<bool>());
    // Members appear in ascending order of their names, one per line.
    EXPECT_LT(text.find("\"alpha\""), text.find("\"ans\""));
    EXPECT_LT(text.find("\"ans\""), text.find("\"zoom\""));
    // The first line break is not the one after the closing brace, so the object itself spans
    // several lines.
    EXPECT_NE(text.find("\n"), titleAt + 1);
}

TEST(SmokeReport, FailingReportEndsWithDiagnosticInsteadOfTitle)
{
    const SmokeReport::Results results{{"basic_scalar", true}, {"sympy_derivative", false}};
    EXPECT_FALSE(SmokeReport::passed(results));

    const std::string withDiagnostic = SmokeReport::text(results, "Scientific UI integration: ", "No output");
    EXPECT_EQ(withDiagnostic.find("passed"), std::string::npos);
    EXPECT_TRUE(withDiagnostic.ends_with("}\nNo output\n"));
    // "No output" and its line break are 10 characters; cutting them leaves the object with one
    // trailing line break.
    EXPECT_FALSE(Json::parse(withDiagnostic.substr(0, withDiagnostic.size() - 10)).at("sympy_derivative").get<bool>());

    const std::string without = SmokeReport::text(results, "UI model smoke tests: ", std::nullopt);
    EXPECT_TRUE(without.ends_with("}\n"));
}

} // namespace
} // namespace kx57
