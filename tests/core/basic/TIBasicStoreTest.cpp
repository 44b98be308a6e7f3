/*
 * Checks the program library's rules and its file import and export. In-memory tests pass names
 * and whole lists of programs to the store and compare the exact error text. File tests run in a
 * fixture with its own temporary folder and compare what was saved or loaded byte for byte. Small
 * helpers turn a thrown CalculatorError into its message, so acceptance and refusal are both plain
 * strings to compare.
 */
#include "core/basic/TIBasicStore.h"

#include "base/Files.h"
#include "base/Uuid.h"
#include "core/engine/CalculatorError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kx57;

namespace {

// One text serves three refusals: a 101st program, a repeated id and a repeated name. The tests
// must therefore break one rule at a time to show which check fired.
const std::string libraryMessage = "ERR:DOMAIN — Program library allows 100 unique names and identifiers.";
const std::string nameMessage = "ERR:DOMAIN — Program names use 1–8 uppercase letters or digits and start with a letter.";
const std::string sourceMessage = "ERR:DOMAIN — Program source must be text of at most 64 KB.";
const std::string totalMessage = "ERR:DOMAIN — Program library exceeds its 1 MB source limit.";
const std::string tooLargeMessage = "ERR:DOMAIN — Program source exceeds 64 KB.";
const std::string importMessage = "ERR:DOMAIN — Import a UTF-8 TI-BASIC source file (.txt or .tibasic).";

// A fresh random id per call means that two programs clash by id only where a test copies one.
TIBasicProgram program(std::string name, std::string source = "Disp 1")
{
    return {Uuid::random(), std::move(name), std::move(source)};
}

// Gives the refusal's text, or "passes" when nothing was thrown. An exception of another type is
// not caught here and fails the test.
std::string validateMessage(const std::vector<TIBasicProgram>& library)
{
    try {
        TIBasicStore::validate(library);
    } catch (const CalculatorError& error) {
        EXPECT_EQ(error.kind(), CalculatorError::Kind::domain);
        return error.what();
    }
    return "passes";
}

// A unique name: letters only, so that every one of them is valid.
std::string letters(int n)
{
    // The suffix is n in base 26, lowest digit first: 100 gives 22, 3, 0 and so "PWDA". Names
    // repeat from 26 * 26 * 26 = 17576 on, far above what the tests ask for.
    std::string name = "P";
    for (int i = 0; i < 3; ++i, n /= 26)
        name.push_back(static_cast<char>('A' + n % 26));
    return name;
}

class TIBasicStoreFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs at the same time, and tests within one run,
        // out of each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("kx57-store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path write(const std::string& file, const std::string& bytes)
    {
        const auto path = folder / file;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller opens the path. Binary mode keeps line endings as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string loadMessage(const std::filesystem::path& path, std::string_view name = "PROG")
    {
        try {
            TIBasicStore::load(path, name);
        } catch (const CalculatorError& error) {
            return error.what();
        }
        return "loaded";
    }

    std::filesystem::path folder;
};

} // namespace

TEST(TIBasicStore, NameRule)
{
    // Length is counted in characters, not bytes: eight θ take sixteen bytes and still pass.
    for (const char* name : {"A", "θ", "Z9θ", "ABCDEFGH", "θθθθθθθθ", "Q1"})
        EXPECT_TRUE(TIBasicStore::validName(name)) << name;
    // Near misses: nine characters, a capital Θ, a θ carrying a combining mark, and broken UTF-8.
    // "\xCE" is the first byte of θ alone, and the last name has a stray continuation byte after a
    // whole θ.
    for (const char* name : {"", "1A", "ABCDEFGHI", "abc", "A B", "Θ", "A\n", "ABCDEFGθθ", "θ\u0301", "A-", "\xCE", "Aθ\xB8"})
        EXPECT_FALSE(TIBasicStore::validName(name)) << name;
}

TEST(TIBasicStore, LibraryChecksInOrder)
{
    EXPECT_EQ(validateMessage({}), "passes");

    std::vector<TIBasicProgram> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(program(letters(i)));
    EXPECT_EQ(validateMessage(hundred), "passes");
    // letters(100) is a new name with a new id, so the count alone can cause the refusal.
    hundred.push_back(program(letters(100)));
    EXPECT_EQ(validateMessage(hundred), libraryMessage);

    auto a = program("A");
    auto b = program("B");
    // The names differ, which leaves the shared id as the one broken rule.
    b.id = a.id;
    EXPECT_EQ(validateMessage({a, b}), libraryMessage);
    // Uniqueness is checked before any name rule.
    EXPECT_EQ(validateMessage({program("a b"), program("a b")}), libraryMessage);
    // Canonically equal spellings count as the same name.
    EXPECT_EQ(validateMessage({program("\u00C5"), program("A\u030A")}), libraryMessage);

    // The first program's source is checked before the second one's name.
    EXPECT_EQ(validateMessage({program("A", std::string(65537, 'x')), program("1A")}), sourceMessage);
    // "1A" breaks both the name and the source rule here; the answer shows that a program's name
    // is judged before its own source.
    EXPECT_EQ(validateMessage({program("A"), program("1A", std::string(65537, 'x'))}), nameMessage);
    // The explicit length 7 keeps the NUL byte in the string; without it the text would end before
    // the NUL and pass.
    EXPECT_EQ(validateMessage({program("A", std::string("Disp 1\0", 7))}), sourceMessage);
    EXPECT_EQ(validateMessage({program("A", std::string(65536, 'x'))}), "passes");
}

TEST(TIBasicStore, TotalSourceLimit)
{
    std::vector<TIBasicProgram> library;
    // 16 * 65536 is 1048576 bytes, exactly the 1 MB limit, which is still allowed. The one-byte
    // program added below goes over it.
    for (int i = 0; i < 16; ++i)
        library.push_back(program(letters(i), std::string(65536, 'x')));
    EXPECT_EQ(validateMessage(library), "passes");
    library.push_back(program("LAST", "x"));
    EXPECT_EQ(validateMessage(library), totalMessage);
}

TEST_F(TIBasicStoreFiles, SaveThenLoadKeepsTheSourceExactly)
{
    // CRLF, a lone CR, LF and non-ASCII characters together would reveal a change of line endings
    // or encoding on the way.
    const auto original = program("QUAD", "ClrHome\r\nDisp \"θ→\"\rEnd\n");
    const auto path = folder / "quad.tibasic";
    TIBasicStore::save(original, path);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original.source);

    // The name comes from the caller and not from the file, and the loaded program gets an id of
    // its own.
    const auto loaded = TIBasicStore::load(path, "OTHER");
    EXPECT_EQ(loaded.source, original.source);
    EXPECT_EQ(loaded.name, "OTHER");
    EXPECT_NE(loaded.id, original.id);
}

// full.txt holds 3 + 65533 = 65536 bytes with its mark, just within the size limit.
TEST_F(TIBasicStoreFiles, LoadDropsOneByteOrderMark)
{
    // The literal is split before "Disp" because D is a hex digit and would be read as part of the
    // \xBF escape.
    const auto path = write("bom.txt", "\xEF\xBB\xBF\xEF\xBB\xBF" "Disp 1\r");
    EXPECT_EQ(TIBasicStore::load(path, "A").source, "\xEF\xBB\xBF" "Disp 1\r");
    // The mark does not count against the limit once dropped, but the file size does.
    EXPECT_EQ(loadMessage(write("full.txt", "\xEF\xBB\xBF" + std::string(65533, 'x'))), "loaded");
}

TEST_F(TIBasicStoreFiles, LoadRefusals)
{
    EXPECT_EQ(loadMessage(write("exact.txt", std::string(65536, 'x'))), "loaded");
    EXPECT_EQ(loadMessage(write("big.txt", std::string(65537, 'x'))), tooLargeMessage);
    // \xE9 followed by a quote is not valid UTF-8, so the file is refused as an import.
    EXPECT_EQ(loadMessage(write("latin1.txt", "Disp \"\xE9\"")), importMessage);
    // A NUL is valid UTF-8; the file gets past the encoding check and fails the source rule
    // instead.
    EXPECT_EQ(loadMessage(write("nul.txt", std::string("Disp 1\0", 7))), sourceMessage);
    EXPECT_EQ(loadMessage(write("ok.txt", "Disp 1"), "1A"), nameMessage);
    EXPECT_EQ(loadMessage(folder), importMessage);
    EXPECT_THROW(TIBasicStore::load(folder / "missing.txt", "A"), FileError);
}

TEST_F(TIBasicStoreFiles, LoadNeverTrustsAMissingSize)
{
    // Devices and pipes report no size; they must neither block nor fill memory.
    EXPECT_EQ(loadMessage("/dev/zero"), importMessage);
    const auto fifo = folder / "pipe";
    // With no writer on the pipe, an ordinary blocking open for reading would hang the test. The
    // assert stops early if there is no pipe to try.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadMessage(fifo), importMessage);
}

TEST_F(TIBasicStoreFiles, SaveRefusesBadProgramsAndKeepsTheOldFile)
{
    const auto path = write("keep.txt", "old");
    try {
        TIBasicStore::save(program("A", std::string("x\0", 2)), path);
        ADD_FAILURE() << "saved";
    } catch (const CalculatorError& error) {
        EXPECT_EQ(error.what(), sourceMessage);
    }
    // Makes the write fail at its rename step, so that the old file's survival can be checked.
    Files::failNextWritesAt(Files::WriteStep::rename);
    EXPECT_THROW(TIBasicStore::save(program("A", "new"), path), FileError);
    // The injected failure outlives the call, so it has to be cleared before later writes.
    // EXPECT_THROW above lets the test reach this line even when it fails.
    Files::failNextWritesAt(std::nullopt);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}
