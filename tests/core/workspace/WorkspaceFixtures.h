/*
 * Shared helpers for the workspace tests: predictable ids and cells, one valid snapshot, a scratch
 * folder, raw file access and a way to turn an exception into text. Tests usually take a valid
 * value from here, change one thing, and compare what `failure` returns with the expected message.
 * The functions are inline because several test sources include them.
 */
#pragma once

#include "base/Uuid.h"
#include "core/workspace/WorkspaceSnapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace kx57::testing {

// Puts n into the last twelve digits of a fixed UUID, so equal numbers give equal ids and tests
// can create duplicates on purpose. n must not be negative: the sign would take a digit's place
// and the text would no longer be a UUID.
inline Uuid id(int n)
{
    // 36 characters of UUID text plus the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::parse(text);
}

inline NotebookCell cell(int n, std::string output = "", std::vector<Bytes> plots = {})
{
    return NotebookCell{id(n), "print(" + std::to_string(n) + ")", std::move(output), std::move(plots), std::nullopt};
}

// A valid snapshot using every field.
inline WorkspaceSnapshot sampleSnapshot()
{
    WorkspaceSnapshot s;
    s.expression = "2X+1→A";
    s.angleMode = AngleMode::degrees;
    s.variables = {{"A", 3.5}, {"Ans", -0.25}, {"θ1", 1e300}, {"x_1", 0}};
    // Colour indexes 0 and 99 are the two ends of the accepted range. id(1) is used again in the
    // history below, as ids need to be unique only within their own list.
    s.functions = {GraphFunction{id(1), "sin(X)", true, 0}, GraphFunction{id(2), "X^2", false, 99}};
    s.window = GraphWindow{-10, 10, -6.5, 6.5};
    s.history = {HistoryEntry(id(1), "1+1", "2", Date{0}), HistoryEntry(id(3), "A→B", "3.5", Date{-12.75})};
    // One cell has an empty plot and a duration, the other has neither, so both forms are covered.
    // 0.125 is exact in binary and survives a round trip unchanged.
    s.cells = {NotebookCell{id(4), "print('hi')", "hi\n", {Bytes{0x89, 'P', 'N', 'G'}, Bytes{}}, 0.125}, cell(5)};
    s.programs = std::vector<TIBasicProgram>{{id(6), "HELLO", "Disp \"HI\"\n"}};
    return s;
}

// A folder of its own under the temporary folder, removed afterwards.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("kx57-workspace-" + name + "-" + std::to_string(::getpid())))
    {
        // Clears what an earlier run with the same process id may have left, so tests can count
        // the entries in the folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string contents(const std::filesystem::path& p)
{
    // Binary mode, so the bytes compare exactly. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // caller reads it.
    std::ofstream(p, std::ios::binary) << bytes;
}

// The display text of what `action` throws, or "(no error)".
inline std::string failure(const std::function<void()>& action)
{
    // Any result of the action is discarded. Only exceptions derived from std::exception become
    // text; others pass through.
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace kx57::testing
