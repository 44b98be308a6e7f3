/*
 * Takes a live model through one long scenario, by key presses and by direct calls, and records
 * each check under its name without stopping at one that fails. The steps build on each other: the
 * program created at the start is renamed, run, rewritten several times and finally deleted, so
 * their order matters. Programs advance while the event loop runs, so steps that need progress
 * wait through AsyncWait. A wait that runs out is not reported itself; it shows in the check that
 * follows.
 */
#include "app/shell/BasicSmokeTest.h"

#include "app/face/BasicLCDView.h"
#include "app/model/AppModel.h"
#include "app/model/Keys.h"
#include "app/shell/AsyncWait.h"
#include "core/basic/TIBasicExamples.h"
#include "core/workspace/WorkspaceStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kx57::BasicSmokeTest {

namespace {

using namespace std::chrono_literals;
using Kind = TIBasicStatus::Kind;

constexpr auto waitLimit = 3s;
constexpr auto pollInterval = 20ms;
// A fixed wait for programs that loop, where no change of status marks the moment to go on.
constexpr auto settleTime = 60ms;

// Presses the key with this title. An unknown title does nothing here and shows only in a later
// check.
void press(AppModel& model, std::string_view title)
{
    if (const CalculatorKey* key = Keys::find(title))
        model.press(*key);
}

Kind kind(const AppModel& model) { return model.basicStatus().kind(); }

// Returns when the program reaches one of the kinds or the limit passes; the caller's check tells
// which. Callers that expect finished often name stopped as well, so a run that ends the wrong way
// does not use up the whole limit.
void waitFor(AppModel& model, std::initializer_list<Kind> kinds)
{
    std::vector<Kind> wanted(kinds);
    AsyncWait::until([&] { return std::find(wanted.begin(), wanted.end(), kind(model)) != wanted.end(); }, waitLimit,
                     pollInterval);
}

// The values compared are small whole numbers, which a double holds exactly, so no tolerance is
// needed. A missing variable counts as unequal.
bool variableEquals(const AppModel& model, const std::string& name, double value)
{
    auto found = model.variables().find(name);
    return found != model.variables().end() && found->second == value;
}

// The pointer leads into the model's library, so it must not be kept across a change to the
// library; the checks look the program up anew.
const TIBasicProgram* findProgram(const AppModel& model, const Uuid& id)
{
    for (const TIBasicProgram& program : model.programs())
        if (program.id == id)
            return &program;
    return nullptr;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Builds an endless loop whose single Disp shows a string of 4000 characters 32 times, 128,000
// characters on each turn.
std::string largeOutputSource()
{
    std::string source = "\"" + std::string(4000, 'X') + "\"\u2192Str1\nWhile 1\nDisp ";
    for (int i = 0; i < 32; ++i)
        source += i == 0 ? "Str1" : ",Str1";
    return source + "\nEnd";
}

// The temporary workspace file, removed when the test ends whatever happened.
struct TemporaryFile {
    std::filesystem::path path;
    ~TemporaryFile()
    {
        // The overload with an error code does not throw, which a destructor must not do, and the
        // file may never have been written.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// Compares position by position, so the same programs in another order count as different.
bool sameLibrary(const std::vector<TIBasicProgram>& a, const std::vector<TIBasicProgram>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].source != b[i].source)
            return false;
    return true;
}

} // namespace

std::string diagnostic(const AppModel& model)
{
    return model.basicError() ? *model.basicError() : "A TI-BASIC UI check failed";
}

SmokeReport::Results run(AppModel& model)
{
    SmokeReport::Results results;
    BasicLCDView screen(model); // never shown: read for what its rows show
    // Without a temporary folder nothing is thrown; the round trip at the end is skipped and
    // recorded as false, while the other checks still run.
    std::error_code temporaryFolderError;
    TemporaryFile workspaceFile{std::filesystem::temp_directory_path(temporaryFolderError) /
                                ("kx57-smoke-" + Uuid::random().string() + ".json")};

    press(model, "PRGM");
    results["prgm_opens_basic"] =
        model.studioTab() == StudioTab::basic && model.studioVisible() && model.page() == LCDPage::programs;

    model.createProgram("SMOKE", "Input A\nA\u00B2\u2192A\nDisp \"SQUARE\",A\nPause");
    // Without a selection every later step addresses an id no program has,
    // and its checks record false.
    const Uuid id = model.selectedProgram().value_or(Uuid{});
    results["create_program"] = model.selectedProgram() && findProgram(model, id) && findProgram(model, id)->name == "SMOKE";

    const std::size_t count = model.programs().size();
    model.createProgram("SMOKE", "");
    results["duplicate_name_rejected"] = model.programs().size() == count && model.notice().has_value();
    // Cleared so that the later check for a notice, when Python is blocked, cannot pass on this
    // one.
    model.setNotice(std::nullopt);

    model.renameProgram(id, "SQUARE");
    results["rename_preserves_identity"] = findProgram(model, id) && findProgram(model, id)->name == "SQUARE";

    press(model, "PRGM");
    model.arrow(Direction::up);
    results["lcd_arrow_selection"] = model.selectedProgram() != id;

    // One step down undoes the step up, so ENTER starts the program created above and not its
    // neighbour.
    model.arrow(Direction::down);
    press(model, "ENTER");
    waitFor(model, {Kind::waitingForInput});
    results["input_suspends_on_lcd"] = kind(model) == Kind::waitingForInput &&
                                       model.basicStatus().input().variable == "A" && model.page() == LCDPage::program;

    // Nothing has been displayed yet, so the prompt belongs in row 0.
    results["input_overlay_uses_prompt_row"] =
        model.basicInputRow() == std::int64_t{0} && contains(screen.displayRow(0), "?");

    // The program is waiting for input, so this new source has to be refused and the old one,
    // beginning with Input, has to remain.
    model.updateProgramSource(id, "Stop");
    results["source_protected_during_execution"] =
        findProgram(model, id) && findProgram(model, id)->source.starts_with("Input");

    if (!model.cells().empty())
        model.runCell(model.cells().front().id);
    results["python_blocked_during_basic"] = !model.runningCell() && model.notice().has_value();
    model.setNotice(std::nullopt);

    model.submitBasicInput("1/0");
    results["invalid_input_can_retry"] = kind(model) == Kind::waitingForInput && model.basicError().has_value();

    // The refused 1/0 left the prompt open, so the keypad can still answer it. The program squares
    // 7, and the shared variable A holds 49 when Pause is reached.
    press(model, "7");
    press(model, "ENTER");
    waitFor(model, {Kind::paused});
    results["keypad_input_and_shared_scalar"] = variableEquals(model, "A", 49) && kind(model) == Kind::paused;

    // The rows are joined, so the check does not depend on which row the result landed in.
    std::string shown;
    for (const std::string& row : model.basicScreen())
        shown += row;
    results["display_contains_result"] = contains(shown, "49") && contains(model.basicOutput(), "SQUARE");

    press(model, "ENTER");
    waitFor(model, {Kind::finished});
    results["enter_resumes_pause"] = kind(model) == Kind::finished;

    VariableTable variables = model.variables();
    // The finished run left 49 in A. Stopping it afterwards must not write that value back over
    // 123.
    variables["A"] = 123;
    model.setVariables(std::move(variables));
    model.stopProgram();
    results["finished_runtime_cannot_overwrite_new_values"] = variableEquals(model, "A", 123);

    model.updateProgramSource(id, "0\u2192K\nWhile K=0\ngetKey\u2192K\nEnd\nDisp K");
    model.runProgram(id);
    // The loop repeats until getKey returns something other than 0, so the key has to be pressed
    // while the program is already polling.
    AsyncWait::sleep(settleTime);
    press(model, "7");
    waitFor(model, {Kind::finished, Kind::stopped});
    results["getkey_receives_original_keycode"] = variableEquals(model, "K", 72) && kind(model) == Kind::finished;

    model.updateProgramSource(id, "While 1\nEnd");
    model.runProgram(id);
    AsyncWait::sleep(settleTime);
    // The loop never ends by itself, so getting here shows that the event loop had its turns, and
    // the step count shows that the program had some too.
    results["loop_yields_to_ui"] = kind(model) == Kind::running && model.basicSteps() > 0;

    press(model, "ON");
    // Read without a wait: ON has to stop the loop within the key press itself.
    results["on_interrupts_loop"] = kind(model) == Kind::stopped;

    model.updateProgramSource(id, largeOutputSource());
    // The clock also covers the settle time of 60 ms, so the output may hold up the run and the
    // key by just under 690 ms before the 750 ms limit is reached.
    const auto runStart = std::chrono::steady_clock::now();
    model.runProgram(id);
    AsyncWait::sleep(settleTime);
    press(model, "ON");
    const auto elapsed = std::chrono::steady_clock::now() - runStart;
    results["large_output_loop_remains_interruptible"] = elapsed < 750ms && kind(model) == Kind::stopped;

    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    std::printf("Large-output UI heartbeat: %lld ms\n", static_cast<long long>(elapsedMs));
    std::fflush(stdout);
    model.updateProgramSource(id, "Input A");
    model.runProgram(id);
    waitFor(model, {Kind::waitingForInput});
    model.stopProgram();
    results["stop_interrupts_prompt"] = kind(model) == Kind::stopped;

    model.updateProgramSource(id, "Menu(\"PICK\",\"ONE\",A,\"TWO\",B)\nLbl A\n1\u2192A\nStop\nLbl B\n2\u2192A");
    model.runProgram(id);
    waitFor(model, {Kind::waitingForInput});
    // A menu has no input row, so the view must show row 7 as the model holds it. The size is
    // tested before that row is read.
    results["menu_preserves_last_display_row"] = !model.basicInputRow() && model.basicScreen().size() > 7 &&
                                                 screen.displayRow(7) == model.basicScreen()[7];

    // Key 2 has to jump to label B, which stores 2 in A; label A would store 1.
    press(model, "2");
    waitFor(model, {Kind::finished, Kind::stopped});
    results["menu_number_selects_directly"] = variableEquals(model, "A", 2) && kind(model) == Kind::finished;

    model.updateProgramSource(id, "Disp 1\n1/0\u2192A");
    model.runProgram(id);
    waitFor(model, {Kind::finished, Kind::stopped});
    // The division is in the second line, so the message has to contain both the program's name
    // and a 2.
    results["error_has_source_location"] =
        model.basicError() && contains(*model.basicError(), "SQUARE") && contains(*model.basicError(), "2");

    model.deleteProgram(id);
    results["delete_program"] = findProgram(model, id) == nullptr;

    std::optional<TIBasicProgram> quad;
    for (TIBasicProgram& program : TIBasicExamples::programs())
        if (program.name == "QUAD") {
            quad = program;
            break;
        }
    if (quad) {
        model.setPrograms({*quad});
        model.setSelectedProgram(quad->id);
        // The added line makes the source differ from the shipped example, so the round trip below
        // tests an edited program.
        model.updateProgramSource(quad->id, quad->source + "\nDisp \"DONE\"");
        model.runProgram();
        // These are the coefficients of x² - 5x + 6 = 0, whose roots 3 and 2 are expected in X and
        // Y.
        for (const char* input : {"1", "-5", "6"}) {
            waitFor(model, {Kind::waitingForInput});
            model.submitBasicInput(input);
        }
        waitFor(model, {Kind::finished, Kind::stopped});
    }
    results["quadratic_example"] =
        quad && variableEquals(model, "X", 3) && variableEquals(model, "Y", 2) && !model.basicError();

    bool roundTrip = false;
    if (!temporaryFolderError) {
        try {
            // Goes straight to the store with a path of its own, so the round trip does not depend
            // on the model's persistence.
            WorkspaceStore::save(model.snapshot(), workspaceFile.path);
            const WorkspaceSnapshot loaded = WorkspaceStore::load(workspaceFile.path);
            roundTrip = loaded.programs && sameLibrary(*loaded.programs, model.programs());
        } catch (const std::exception&) {
            roundTrip = false;
        }
    }
    results["edited_program_persistence"] = roundTrip;

    return results;
}

} // namespace kx57::BasicSmokeTest
