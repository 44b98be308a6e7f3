/*
 * Guards the limits on TI-BASIC programs and moves single programs between memory and source
 * files. Both file directions pass through the same library check, as a list of one, so a program
 * that breaks a rule is neither returned nor written. Content breaches surface as CalculatorError,
 * and failed system calls as FileError with the errno text. No state is kept between calls.
 */
#include "core/basic/TIBasicStore.h"

#include "base/Files.h"
#include "base/Unicode.h"
#include "base/Uuid.h"
#include "core/engine/CalculatorError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace kx57::TIBasicStore {

namespace {

constexpr std::string_view uniqueMessage = "Program library allows 100 unique names and identifiers.";
constexpr std::string_view nameMessage = "Program names use 1–8 uppercase letters or digits and start with a letter.";
constexpr std::string_view sourceMessage = "Program source must be text of at most 64 KB.";
constexpr std::string_view totalMessage = "Program library exceeds its 1 MB source limit.";
constexpr std::string_view tooLargeMessage = "Program source exceeds 64 KB.";
constexpr std::string_view importMessage = "Import a UTF-8 TI-BASIC source file (.txt or .tibasic).";

constexpr std::string_view theta = "\u03B8";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void fail(std::string_view message) { throw CalculatorError::domain(std::string(message)); }

// The error code comes by value, so building the message cannot disturb the errno being reported.
[[noreturn]] void failFile(const char* what, const std::filesystem::path& path, int error)
{
    throw FileError("Could not " + std::string(what) + " \"" + path.filename().string() + "\": " +
                    std::strerror(error) + ".");
}

} // namespace

bool validName(std::string_view name)
{
    // Walked byte by byte: the only non-ASCII character allowed is θ, so any
    // other byte of 0x80 or above rejects the name.
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        // Counts characters, not bytes: eight θ take 16 bytes and still pass.
        if (++count > 8)
            return false;
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') {
            ++i;
        } else if (c >= '0' && c <= '9') {
            // The count already includes this character, so 1 means the name begins with a digit:
            // "1A" fails, "A1" passes.
            if (count == 1)
                return false;
            ++i;
        } else if (name.substr(i, theta.size()) == theta) {
            i += theta.size();
        } else {
            return false;
        }
    }
    return count > 0;
}

void validate(const std::vector<TIBasicProgram>& programs)
{
    if (programs.size() > maximumPrograms)
        fail(uniqueMessage);
    std::set<Uuid> ids;
    for (const auto& program : programs)
        if (!ids.insert(program.id).second)
            fail(uniqueMessage);
    // Names compare as text does: canonically equivalent spellings are equal.
    std::set<std::string> names;
    // Runs before the name form is checked, so two equal malformed names are reported as
    // duplicates.
    for (const auto& program : programs)
        if (!names.insert(Unicode::nfc(program.name)).second)
            fail(uniqueMessage);

    // Cannot overflow: at most 100 sources of 65536 bytes are added. Sixteen full-size sources
    // make exactly 1048576 and pass; one more byte fails.
    std::size_t total = 0;
    for (const auto& program : programs) {
        if (!validName(program.name))
            fail(nameMessage);
        if (program.source.size() > maximumSourceBytes || program.source.find('\0') != std::string::npos)
            fail(sourceMessage);
        total += program.source.size();
    }
    if (total > maximumLibraryBytes)
        fail(totalMessage);
}

TIBasicProgram load(const std::filesystem::path& path, std::string_view name)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        failFile("read", path, errno);
    // Only a regular file has a meaningful size; pipes and devices report 0
    // and are refused by the bounded read below.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maximumSourceBytes)
        fail(tooLargeMessage);

    // Cleared so that an older error is not blamed on this read; if it is still 0 afterwards, EIO
    // is reported.
    errno = 0;
    auto read = Files::readBounded(path, maximumSourceBytes);
    switch (read.outcome) {
    case Files::BoundedRead::Outcome::ok:
        break;
    case Files::BoundedRead::Outcome::notRegularFile:
        // No break is needed, because fail and failFile never return.
        fail(importMessage);
    case Files::BoundedRead::Outcome::unreadable:
        failFile("read", path, errno ? errno : EIO);
    }
    if (read.overLimit || !Unicode::isValidUtf8(read.bytes))
        fail(importMessage);

    std::string text = std::move(read.bytes);
    // Dropped after the size checks, so the mark's three bytes count toward the limit.
    if (text.starts_with(byteOrderMark))
        text.erase(0, byteOrderMark.size());

    TIBasicProgram program{Uuid::random(), std::string(name), std::move(text)};
    validate({program});
    return program;
}

void save(const TIBasicProgram& program, const std::filesystem::path& path)
{
    // Checked before the write, so a breach leaves an existing file untouched. The name must be
    // valid too, though only the source is written.
    validate({program});
    Files::writeAtomically(path, program.source);
}

} // namespace kx57::TIBasicStore
