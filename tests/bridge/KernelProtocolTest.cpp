/*
 * Checks the text format spoken with the kernel without starting a process: a cell and its
 * variables become one JSON line, and a reply object becomes a PythonResult or a malformedResponse
 * error. Many replies are made by appending a member to a valid set, which can leave the same name
 * in the text twice, so these tests rely on the later value winning. The user-visible texts of
 * PythonSessionError are checked at the end.
 */
#include "bridge/KernelProtocol.h"

#include "base/Base64.h"
#include "base/Json.h"
#include "bridge/PythonSessionError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kx57 {
namespace {

TEST(KernelProtocol, RequestIsOneCompactLineThatReadsBackUnchanged)
{
    // Holds quotes, a carriage return, real line feeds, a backslash followed by "t" and non-ASCII
    // letters. All of them must come back unchanged, and none may put a bare line feed into the
    // request.
    const std::string code = "print(\"θ → é\")\r\nx = 'a\\tb'\n\u00e9\n";
    const std::string line = KernelProtocol::requestLine(code, {{"A", 1.5}, {"θ", -0.25}, {"Big", 1e300}});
    ASSERT_EQ(line.back(), '\n');
    // The first line feed is also the last byte, so there is exactly one and a reader that splits
    // on lines gets the request whole.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const auto request = Json::parse(std::string_view(line).substr(0, line.size() - 1));
    // Two members and no more: "code" and "variables".
    EXPECT_EQ(request.size(), 2u);
    EXPECT_EQ(request["code"].get<std::string>(), code);
    EXPECT_EQ(request["variables"]["A"].get<double>(), 1.5);
    EXPECT_EQ(request["variables"]["θ"].get<double>(), -0.25);
    EXPECT_EQ(request["variables"]["Big"].get<double>(), 1e300);

    // Comparing the exact text pins the member order and the absence of spaces. Empty input still
    // produces both members.
    EXPECT_EQ(KernelProtocol::requestLine("", {}), "{\"code\":\"\",\"variables\":{}}\n");
}

std::string reply(const std::string& members)
{
    return "{" + members + "}";
}

// A complete reply without the optional "error" and without the outer braces, which reply() adds.
// Appending ",\"duration\":-1" gives a text with two durations, 0.5 and then -1, and the decoder
// reports -1.
const std::string base = "\"output\":\"hi\",\"variables\":[],\"scalars\":{},\"plots\":[],\"duration\":0.5";

TEST(KernelProtocol, DecodesAReply)
{
    // "extra" inside a variable and "unknown" at the top level have to be ignored, so a kernel may
    // send additional members without breaking the decoder.
    const PythonResult decoded = KernelProtocol::decodeReply(
        "{\"output\":\"two\\nlines\",\"error\":\"boom\",\"variables\":[{\"name\":\"x\",\"type\":\"int\",\"value\":\"1\"},"
        "{\"name\":\"a\",\"type\":\"ndarray\",\"value\":\"array([1])\",\"extra\":1}],"
        "\"scalars\":{\"A\":2.5,\"B\":-3},\"plots\":[\"AAEC\",\"\"],\"duration\":1.25,\"unknown\":[1,2]}");
    EXPECT_EQ(decoded.output, "two\nlines");
    EXPECT_EQ(decoded.error, std::optional<std::string>("boom"));
    EXPECT_EQ(decoded.variables, (std::vector<PythonVariable>{{"x", "int", "1"}, {"a", "ndarray", "array([1])"}}));
    EXPECT_EQ(decoded.scalars, (std::map<std::string, double>{{"A", 2.5}, {"B", -3}}));
    // "AAEC" stands for the three bytes 0, 1 and 2. The empty string is a plot of zero bytes and
    // keeps its place in the list.
    EXPECT_EQ(decoded.plots, (std::vector<Bytes>{{0, 1, 2}, {}}));
    EXPECT_EQ(decoded.duration, 1.25);
}

TEST(KernelProtocol, ErrorMemberForms)
{
    // A missing member and null both mean that the cell raised no error, while an empty string is
    // an error with no text. Callers have to test whether the optional is set, not whether the
    // text is empty.
    EXPECT_EQ(KernelProtocol::decodeReply(reply(base)).error, std::nullopt);
    EXPECT_EQ(KernelProtocol::decodeReply(reply(base + ",\"error\":null")).error, std::nullopt);
    EXPECT_EQ(KernelProtocol::decodeReply(reply(base + ",\"error\":\"\"")).error, std::optional<std::string>(""));
    // A negative duration passes here; the kernel never sends one.
    EXPECT_EQ(KernelProtocol::decodeReply(reply(base + ",\"duration\":-1")).duration, -1);
}

TEST(KernelProtocol, RefusesMalformedReplies)
{
    // The limit applies to the decoded bytes, not to the longer Base64 text, and is inclusive:
    // exactly the maximum passes here, and one byte more is refused in the cases below.
    const std::string okPlot(Base64::encode(Bytes(KernelProtocol::maximumPlotBytes, 7)));
    EXPECT_EQ(KernelProtocol::decodeReply(reply(base + ",\"plots\":[\"" + okPlot + "\"]")).plots.at(0).size(),
              KernelProtocol::maximumPlotBytes);

    const std::string bigPlot(Base64::encode(Bytes(KernelProtocol::maximumPlotBytes + 1, 7)));
    // The cases run from text that is not a JSON object, through missing and null members, to
    // members of the wrong type. 1e400 and 1e999 are valid JSON syntax but too large for a double.
    // The plot strings fail for a line feed after the padding, a "-" from the URL-safe alphabet, a
    // length of 3 that lacks its padding, and a size one byte over the limit.
    const std::vector<std::string> cases = {
        "",
        "[]",
        "null",
        "not json",
        "{\"output\":\"hi\",\"variables\":[],\"scalars\":{},\"duration\":0}",           // plots missing
        "{\"variables\":[],\"scalars\":{},\"plots\":[],\"duration\":0}",                 // output missing
        "{\"output\":\"hi\",\"variables\":[],\"scalars\":{},\"plots\":[]}",              // duration missing
        "{\"output\":null,\"variables\":[],\"scalars\":{},\"plots\":[],\"duration\":0}", // output null
        reply(base + ",\"output\":5"),
        reply(base + ",\"error\":7"),
        reply(base + ",\"variables\":{}"),
        reply(base + ",\"variables\":[{\"name\":\"x\",\"type\":\"int\"}]"),
        reply(base + ",\"variables\":[{\"name\":\"x\",\"type\":\"int\",\"value\":1}]"),
        reply(base + ",\"scalars\":[]"),
        reply(base + ",\"scalars\":{\"A\":\"1\"}"),
        reply(base + ",\"scalars\":{\"A\":1e400}"),
        reply(base + ",\"duration\":\"1\""),
        reply(base + ",\"duration\":1e999"),
        reply(base + ",\"plots\":[5]"),
        reply(base + ",\"plots\":[\"AAE=\\n\"]"),
        reply(base + ",\"plots\":[\"AA-C\"]"),
        reply(base + ",\"plots\":[\"AAE\"]"),
        reply(base + ",\"plots\":[\"" + bigPlot + "\"]"),
    };
    for (const std::string& line : cases) {
        try {
            KernelProtocol::decodeReply(line);
            // Cut to 120 characters because the oversized plot would otherwise fill the test log.
            ADD_FAILURE() << "accepted: " << line.substr(0, 120);
        } catch (const PythonSessionError& error) {
            EXPECT_EQ(error.kind(), PythonSessionError::Kind::malformedResponse) << line.substr(0, 120);
        }
    }
}

TEST(KernelProtocol, DecodesRepliesWithVeryManyValues)
{
    constexpr int count = 100'000;
    std::string rows;
    std::string scalars;
    for (int i = 0; i < count; ++i) {
        // Each row after the first brings its own leading comma, so the list has no trailing one.
        rows += (i ? "," : "") + std::string("{\"name\":\"v") + std::to_string(i) + "\",\"type\":\"int\",\"value\":\"1\"}";
        // Names count down while values count up: S100000 is 0 and S1 is 99999. The names
        // therefore do not arrive in sorted order, and the lookup of S1 below hits the last pair
        // written.
        scalars += (i ? ",\"S" : "\"S") + std::to_string(count - i) + "\":" + std::to_string(i);
    }
    const PythonResult decoded = KernelProtocol::decodeReply(reply(base + ",\"variables\":[" + rows + "],\"scalars\":{" + scalars + "}"));
    ASSERT_EQ(decoded.variables.size(), std::size_t{count});
    // The last row sent is also the last one decoded, so variables keep the kernel's order.
    EXPECT_EQ(decoded.variables.back().name, "v99999");
    ASSERT_EQ(decoded.scalars.size(), std::size_t{count});
    EXPECT_EQ(decoded.scalars.at("S1"), count - 1);
    // The faulty row comes after 100,000 good ones and still has to spoil the whole reply; no
    // partial result is returned.
    EXPECT_THROW(KernelProtocol::decodeReply(reply(base + ",\"variables\":[" + rows + ",{}]")), PythonSessionError);
}

TEST(PythonSessionError, Messages)
{
    using E = PythonSessionError;
    // Texts are compared in full, so a change of wording has to be made here as well. This one
    // contains the interpreter path that the error was built with.
    EXPECT_STREQ(E::unavailable("/opt/py").what(),
                 "Python could not start at /opt/py. Run scripts/setup-python.sh or set KX57_PYTHON to a Python 3 "
                 "executable.");
    EXPECT_EQ(E::unavailable("/opt/py").interpreterPath(), "/opt/py");
    EXPECT_EQ(E::resourceMissing().errorDescription(), "The Python kernel resource is missing. Rebuild KX-57.");
    EXPECT_EQ(E::invalidInput().errorDescription(), "Cell source or calculator variables exceed the supported limits.");
    EXPECT_EQ(E::timedOut().errorDescription(),
              "Python exceeded the execution time limit. The kernel was restarted; run previous cells to restore "
              "variables.");
    EXPECT_EQ(E::interrupted().errorDescription(),
              "Python execution stopped. Run previous cells to restore kernel variables.");
    EXPECT_EQ(E::exited().errorDescription(), "Python exited unexpectedly. Run the cell again to start a fresh kernel.");
    EXPECT_EQ(E::malformedResponse().errorDescription(),
              "Python returned an invalid or oversized response. The kernel was restarted.");
    EXPECT_EQ(E::busy().errorDescription(), "Python is already running a cell.");
}

} // namespace
} // namespace kx57
