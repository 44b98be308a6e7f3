/*
 * Drives the model's library of TI-BASIC programs through create, rename, edit, delete, import and
 * export, then checks the list, the selection, the notice and the time of the last save. Cases
 * start from three built-in programs with QUAD first and selected, and emptyLibrary clears them
 * where a test needs the list to itself. File panels are faked: a test queues an answer in
 * panels->answers before the import or export, and panels->requests keeps what the model asked
 * for. An answer can carry a callback that changes the model while the panel is up.
 */
#include "ModelTestSupport.h"

namespace kx57 {
namespace {

using namespace kx57::testing;

// The literal is split before the 8 because a hex escape takes in following hex digits, so \x938
// would be read as one character.
const std::string nameRule =
    "ERR:DOMAIN \xE2\x80\x94 Program names use 1\xE2\x80\x93" "8 uppercase letters or digits and start with a letter.";

struct Library : PersistedModelTest {
    // Must not be called while a program is active: deletes are refused then, and the loop would
    // never end.
    void emptyLibrary()
    {
        while (!model.programs().empty())
            model.deleteProgram(model.programs().front().id);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for (const auto& p : model.programs())
            list.push_back(p.name);
        return list;
    }
};

TEST_F(Library, CreateAppendsSelectsShowsAndSaves)
{
    model.setStudioVisible(false);
    model.createProgram("AREA", "Disp 1");
    ASSERT_EQ(model.programs().size(), 4u);
    EXPECT_EQ(model.programs().back().name, "AREA");
    EXPECT_EQ(model.programs().back().source, "Disp 1");
    EXPECT_EQ(model.selectedProgram(), model.programs().back().id);
    EXPECT_EQ(model.page(), LCDPage::programs);
    EXPECT_EQ(model.studioTab(), StudioTab::basic);
    EXPECT_TRUE(model.studioVisible());
    EXPECT_TRUE(model.savedAt().has_value());
}

TEST_F(Library, UnnamedProgramsAreNumbered)
{
    emptyLibrary();
    EXPECT_EQ(model.selectedProgram(), std::nullopt);
    model.createProgram(std::nullopt, "");
    model.createProgram(std::nullopt, "");
    model.createProgram(std::nullopt, "");
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW", "NEW1", "NEW2"}));
}

TEST_F(Library, RefusedChangesOnlySetTheNotice)
{
    auto before = model.programs();
    auto selected = model.selectedProgram();
    model.createProgram("QUAD", "");
    EXPECT_EQ(model.notice(), "ERR:DOMAIN \xE2\x80\x94 Program library allows 100 unique names and identifiers.");
    // Create takes the name as given, so lower case breaks the name rule here, while a rename
    // turns it into upper case first.
    model.createProgram("quad", "");
    EXPECT_EQ(model.notice(), nameRule);
    model.renameProgram(before[0].id, "2ND");
    EXPECT_EQ(model.notice(), nameRule);
    // 65537 is 64 * 1024 + 1, one byte past the limit.
    model.updateProgramSource(before[0].id, std::string(65537, 'A'));
    EXPECT_EQ(model.notice(), "ERR:DOMAIN \xE2\x80\x94 Program source must be text of at most 64 KB.");
    EXPECT_EQ(model.programs(), before);
    EXPECT_EQ(model.selectedProgram(), selected);
    EXPECT_EQ(model.savedAt(), std::nullopt);
}

TEST_F(Library, RenameCleansTheName)
{
    Uuid id = model.programs()[0].id;
    model.renameProgram(id, " quad2 \n");
    EXPECT_EQ(model.programs()[0].name, "QUAD2");
    // Theta counts as a letter that may start a name and stays as it is, while the x after it
    // becomes X.
    model.renameProgram(id, "\xCE\xB8x");
    EXPECT_EQ(model.programs()[0].name, "\xCE\xB8X");
    auto saved = model.savedAt();
    ASSERT_TRUE(saved.has_value());
    // A program's own name is not a duplicate of itself, so no notice appears. The time check
    // allows equality because two saves can share a clock tick.
    model.renameProgram(id, "\xCE\xB8X");
    EXPECT_EQ(model.notice(), std::nullopt);
    EXPECT_GE(*model.savedAt(), *saved);
    EXPECT_EQ(model.programs()[0].id, id);
    model.renameProgram(Uuid::random(), "ZZ");
    EXPECT_EQ(model.programs()[0].name, "\xCE\xB8X");
}

TEST_F(Library, DeleteKeepsASelection)
{
    // A copy, so the ids stay usable after the deletes have changed the model's own list.
    auto programs = model.programs();
    model.setSelectedProgram(programs[1].id);
    // Deleting the selected program moves the selection to the first one left; deleting an
    // unselected one, as below, leaves it alone.
    model.deleteProgram(programs[1].id);
    EXPECT_EQ(model.selectedProgram(), programs[0].id);
    model.deleteProgram(programs[2].id);
    EXPECT_EQ(model.selectedProgram(), programs[0].id);
    model.deleteProgram(programs[0].id);
    EXPECT_TRUE(model.programs().empty());
    EXPECT_EQ(model.selectedProgram(), std::nullopt);
    EXPECT_EQ(model.activeProgram(), std::nullopt);

    auto saved = model.savedAt();
    model.deleteProgram(Uuid::random());
    EXPECT_TRUE(model.savedAt().has_value());
    EXPECT_GE(*model.savedAt(), *saved);
}

TEST_F(Library, SourceEditsTakeEffectWithoutSaving)
{
    Uuid id = model.programs()[0].id;
    // Unlike create, rename and delete, an edit of the source changes the model at once but leaves
    // the save to a later call.
    model.updateProgramSource(id, "Disp 2");
    EXPECT_EQ(model.programs()[0].source, "Disp 2");
    EXPECT_EQ(model.activeProgram()->source, "Disp 2");
    EXPECT_EQ(model.savedAt(), std::nullopt);
}

TEST_F(Library, AvailableNames)
{
    struct Case {
        const char* wished;
        const char* name;
    };
    // The wish is put in upper case and loses characters a name can't hold, then gets a leading P
    // if it starts with a digit or is empty: "2nd try" becomes 2NDTRY, then P2NDTRY. A name
    // already taken gets a number, so "quad" gives QUAD1.
    const Case fresh[] = {{"quad", "QUAD1"},     {"2nd try", "P2NDTRY"}, {"", "P"},
                          {"parabola", "PARABOLA"}, {"\xCE\xB8" "eta", "\xCE\xB8" "ETA"}, {"caf\xC3\xA9!", "CAF"},
                          {"\xCE\x98", "\xCE\xB8"}};
    for (const auto& c : fresh)
        EXPECT_EQ(model.availableProgramName(c.wished), c.name) << c.wished;

    emptyLibrary();
    model.createProgram("PARABOLA", "");
    // PARABOLA already fills the 8 characters, so the number replaces its last letter instead of
    // being added.
    EXPECT_EQ(model.availableProgramName("parabola"), "PARABOL1");
    // With 1 to 9 taken the number needs two digits, so the stem shrinks to six letters: PARABO +
    // 10.
    for (int n = 1; n <= 9; ++n)
        model.createProgram("PARABOL" + std::to_string(n), "");
    EXPECT_EQ(model.availableProgramName("parabola"), "PARABO10");
}

TEST_F(Library, AvailableNamesCountPastTwoDigits)
{
    // P and P1 to P99 taken, through a library set directly.
    std::vector<TIBasicProgram> many{TIBasicProgram{Uuid::random(), "P", ""}};
    for (int n = 1; n <= 99; ++n)
        many.push_back(TIBasicProgram{Uuid::random(), "P" + std::to_string(n), ""});
    model.setPrograms(many);
    ASSERT_EQ(model.programs().size(), 100u);
    EXPECT_EQ(model.availableProgramName("p"), "P100");
}

TEST_F(Library, ImportTakesTheNameFromTheFile)
{
    emptyLibrary();
    // Takes the name that "my prog" turns into, so the import has to move on to MYPROG1.
    model.createProgram("MYPROG", "");
    auto file = folder.path() / "my prog.tibasic";
    // The byte order mark is dropped on import, but the CRLF line end stays in the source.
    writeFile(file, "\xEF\xBB\xBF" "Disp 3\r\n");
    panels->answers.push_back({file, {}});
    model.importProgram();
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].message, "Choose TI-BASIC source text (.txt or .tibasic).");
    EXPECT_EQ(panels->requests[0].allowedExtensions, (std::vector<std::string>{"txt", "tibasic"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"MYPROG", "MYPROG1"}));
    EXPECT_EQ(model.programs().back().source, "Disp 3\r\n");
    EXPECT_EQ(model.selectedProgram(), model.programs().back().id);
}

TEST_F(Library, ImportFailuresAndCancel)
{
    auto before = model.programs();
    model.importProgram(); // cancelled
    auto big = folder.path() / "big.txt";
    writeFile(big, std::string(65537, 'A'));
    panels->answers.push_back({big, {}});
    model.importProgram();
    EXPECT_EQ(model.notice(), "ERR:DOMAIN \xE2\x80\x94 Program source exceeds 64 KB.");
    auto bad = folder.path() / "bad.txt";
    // The byte FF can't occur in UTF-8, so the import is refused whatever follows.
    writeFile(bad, "\xFF\xFE");
    panels->answers.push_back({bad, {}});
    model.importProgram();
    EXPECT_EQ(model.notice(), "ERR:DOMAIN \xE2\x80\x94 Import a UTF-8 TI-BASIC source file (.txt or .tibasic).");
    EXPECT_EQ(model.programs(), before);
}

TEST_F(Library, ExportWritesTheSelectedSource)
{
    auto target = folder.path() / "out.txt";
    panels->answers.push_back({target, {}});
    model.exportProgram();
    ASSERT_EQ(panels->requests.size(), 1u);
    EXPECT_EQ(panels->requests[0].proposedName, "QUAD.txt");
    EXPECT_EQ(readFile(target), model.programs()[0].source);

    // Cancelled, then a location that cannot be written.
    model.exportProgram();
    panels->answers.push_back({folder.path() / "missing" / "out.txt", {}});
    model.exportProgram();
    EXPECT_TRUE(model.notice().has_value());

    // Nothing selected: no panel at all.
    model.setSelectedProgram(Uuid::random());
    model.exportProgram();
    // Three panels: the written export, the cancelled one and the one into a missing folder.
    EXPECT_EQ(panels->requests.size(), 3u);
}

TEST_F(Library, ExportWritesWhatIsSelectedWhenThePanelReturns)
{
    auto target = folder.path() / "out.txt";
    Uuid fib = model.programs()[1].id;
    // The selection changes while the panel is up, so the export has to look up the source after
    // the panel returns, not before.
    panels->answers.push_back({target, [&] { model.setSelectedProgram(fib); }});
    model.exportProgram();
    EXPECT_EQ(readFile(target), model.programs()[1].source);
}

TEST_F(Library, FrozenWhileAProgramRunsExceptForExport)
{
    auto file = folder.path() / "p.txt";
    writeFile(file, "Disp 1");
    // A program that starts while the open panel is up blocks the import.
    panels->answers.push_back({file, [&] { model.runProgram(std::nullopt); }});
    model.importProgram();
    ASSERT_TRUE(model.programActive());
    EXPECT_EQ(model.programs().size(), 3u);

    // While it runs, import opens no panel; export still works.
    panels->answers.push_back({file, {}});
    model.importProgram();
    EXPECT_EQ(panels->requests.size(), 1u);
    auto target = folder.path() / "out.txt";
    // The refused import left its answer in the queue, so that entry is replaced; one pushed
    // behind it would not be next in line.
    panels->answers.front() = {target, {}};
    model.exportProgram();
    EXPECT_EQ(readFile(target), model.programs()[0].source);
    model.stopProgram();
}

} // namespace
} // namespace kx57
