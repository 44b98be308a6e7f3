/*
 * Joins calculator, graph, notebook, program library and program runner into one model, restores
 * them from the stored workspace and saves them again. Methods that change several things hold a
 * ChangeBatch; when the outermost one closes, the gathered parts go out in one changed signal,
 * followed by the signals of single fields. TI-BASIC programs and Python cells keep each other
 * from starting, and while a program is active, inserted text and evaluation go to its input and
 * the library methods refuse edits. A cell's result returns through the main thread's event loop
 * to finishCellRun.
 */
#include "app/model/AppModel.h"

#include "app/model/KeyRoad.h"
#include "app/model/SessionCellRunner.h"
#include "base/UserFolders.h"
#include "bridge/PythonSession.h"

#include <QCoreApplication>
#include <QPointer>

#include <string_view>
#include <utility>

namespace kx57 {

namespace {

// Texts the model shows.
constexpr std::string_view programActiveForPython = "Stop or finish the TI-BASIC program before running Python.";
constexpr std::string_view cellRunningForBasic = "Stop or finish the Python cell before running TI-BASIC.";
constexpr std::string_view plotsTrimmed =
    "Older plot images were removed to keep the workspace within its storage budget. Their source and text "
    "output are preserved; rerun those cells to recreate the plots.";
// Ends in a space because save appends the exception's text.
constexpr std::string_view saveFailed = "Could not save workspace: ";

} // namespace

// ---------------------------------------------------------------------------
// Start-up

const std::string& AppModel::welcomeSource() { return Notebook::welcomeSource(); }
const std::string& AppModel::linearAlgebraSource() { return Notebook::linearAlgebraSource(); }

std::filesystem::path AppModel::defaultDataFolder()
{
    // Not the toolkit's location: it takes a relative XDG_DATA_HOME as it
    // stands, so the workspace would follow the current folder.
    return UserFolders::dataHome();
}

AppModel::AppModel(bool persist, QObject* parent) : AppModel(persist, defaultDataFolder(), parent) {}

AppModel::AppModel(bool persist, std::filesystem::path dataFolder, QObject* parent)
    : QObject(parent), persistence_({*this, Part::window}, persist, dataFolder)
{
    // Created before the runner, which keeps a reference to it.
    python_ = std::make_unique<PythonSession>();
    notebook_.setRunner(makeSessionCellRunner(*python_));

    // Without a stored workspace the parts keep the state they were built with, and the steps
    // below run on that.
    if (auto snap = persistence_.load(notice_))
        restore(std::move(*snap));
    notebook_.restoreCellResults();
    // The selections follow the restore, which replaces the lists of cells and programs they
    // choose from.
    notebook_.selectFirst();
    library_.selectFirst();
}

AppModel::~AppModel()
{
    // Cancelled in the body of the destructor, while all members still exist.
    runner_.cancel();
    // The runner refers to the session; a result still in flight finds the model gone.
    notebook_.dropRunner();
    // Reset only after dropRunner; the other way round, the runner would refer to a destroyed
    // session.
    python_.reset();
}

// Takes the snapshot by value and moves its pieces out, so nothing should be read from snap after
// its piece has been handed on.
void AppModel::restore(WorkspaceSnapshot snap)
{
    calculator_.restore(std::move(snap.expression), snap.angleMode, std::move(snap.variables), std::move(snap.history));
    graph_.restore(std::move(snap.functions), snap.window);
    notebook_.restore(std::move(snap.cells));
    // A snapshot without a program list leaves the library as it was built, while an empty list is
    // still passed on.
    if (snap.programs)
        library_.restore(std::move(*snap.programs));
}

// ---------------------------------------------------------------------------
// Announcing

void AppModel::announce(Part part, Announcement own)
{
    // Outside a batch the change is announced at once. Inside one it only joins the set, so a part
    // published ten times is still told once.
    if (batchDepth_ == 0) {
        announceAlone(part, own);
        return;
    }
    batchParts_ |= ChangeSet{part};
    // Each kind has its own bit, so repeats collapse: a kind with the value 2 sets 1u << 2, which
    // is 4.
    if (own != Announcement::none)
        batchOwn_ |= 1u << static_cast<unsigned>(own);
}

// Apart from the batched path above, which nearly every publish takes and
// which so stays a few instructions.
void AppModel::announceAlone(Part part, Announcement own)
{
    // The same order as a batch's: the views refresh first.
    emit changed(ChangeSet{part});
    emitOwn(own);
}

void AppModel::emitOwn(Announcement own)
{
    switch (own) {
    case Announcement::none: break;
    case Announcement::studioVisible: emit studioVisibleChanged(); break;
    case Announcement::selectedCell: emit selectedCellChanged(); break;
    }
}

void AppModel::closeBatch()
{
    // Only the outermost batch announces: two nested ones take the depth from 2 to 1, which
    // returns here, and then to 0. Testing the parts alone loses no own signal, because announce
    // adds a part whenever it sets an own bit. The depth is already 0 when the signals go out, so
    // a listener's own change is announced separately.
    if (--batchDepth_ > 0 || batchParts_.empty())
        return;
    // Taken first: a view may change the model again while it hears of this change.
    const unsigned own = std::exchange(batchOwn_, 0u);
    const ChangeSet parts = std::exchange(batchParts_, ChangeSet{});
    emit changed(parts);
    // The own signals follow, so that their listeners find the views refreshed.
    for (auto kind : {Announcement::studioVisible, Announcement::selectedCell})
        if (own & (1u << static_cast<unsigned>(kind)))
            emitOwn(kind);
}

// ---------------------------------------------------------------------------
// Bound fields

void AppModel::setStudioTab(StudioTab tab) { publish(Part::window, studioTab_, tab); }
// Alone among these setters it has a signal of its own: studioVisibleChanged goes out after
// changed.
void AppModel::setStudioVisible(bool visible)
{
    publish(Part::window, studioVisible_, visible, Announcement::studioVisible);
}
void AppModel::setShortcutsVisible(bool visible) { publish(Part::calculator, shortcutsVisible_, visible); }
void AppModel::setStatX(std::string text) { publish(Part::window, statX_, std::move(text)); }
void AppModel::setStatY(std::string text) { publish(Part::window, statY_, std::move(text)); }
void AppModel::setNotice(std::optional<std::string> notice) { publish(Part::window, notice_, std::move(notice)); }
void AppModel::setPage(LCDPage page) { publish(Part::calculator, page_, page); }

void AppModel::setFilePanels(std::unique_ptr<FilePanels> panels) { filePanels_ = std::move(panels); }
// Takes the place of the runner on python_ that the constructor installed.
void AppModel::setCellRunner(std::unique_ptr<CellRunner> runner) { notebook_.setRunner(std::move(runner)); }
void AppModel::setBasicScheduler(std::unique_ptr<BasicScheduler> scheduler) { runner_.setScheduler(std::move(scheduler)); }

// ---------------------------------------------------------------------------
// Computed

std::string AppModel::basicStatusLabel() const
{
    using Kind = TIBasicStatus::Kind;
    Kind kind = basicStatus().kind();
    // An error replaces the label only once the program has ended; while it runs, pauses or waits
    // for input, that state is what the user has to see.
    if (basicError() && (kind == Kind::finished || kind == Kind::stopped))
        return "Program error";
    switch (kind) {
    case Kind::running: return "Running";
    case Kind::paused: return "Paused \u00B7 press Enter";
    // Finished without a program name reads "Ready"; with a name it reads "Done".
    case Kind::finished: return basicProgramName().empty() ? "Ready" : "Done";
    case Kind::stopped: return "Stopped";
    case Kind::waitingForInput: return "Waiting for input";
    }
    return "Ready";
}

// The counterpart of restore: a field filled here but not taken up there would be lost at the next
// start. The page, the studio tab and the statistics texts are not put in.
WorkspaceSnapshot AppModel::snapshot() const
{
    WorkspaceSnapshot snap;
    snap.expression = expression();
    snap.angleMode = angleMode();
    snap.variables = variables();
    snap.functions = functions();
    snap.window = window();
    snap.history = history();
    snap.cells = cells();
    snap.programs = programs();
    return snap;
}

// ---------------------------------------------------------------------------
// Keys: the key road acts for the model

void AppModel::press(const CalculatorKey& key) { KeyRoad(*this).press(key); }
// A KeyRoad lives for a single call, here and in its neighbours, so whatever must last from one
// key to the next has to be kept in the model.
void AppModel::arrow(Direction direction) { KeyRoad(*this).arrow(direction); }
bool AppModel::routeBasicKey(const CalculatorKey& key) { return KeyRoad(*this).routeBasicKey(key); }
void AppModel::basicArrow(Direction direction) { KeyRoad(*this).basicArrow(direction); }
void AppModel::appendBasicInput(std::string_view text) { KeyRoad(*this).appendBasicInput(text); }
void AppModel::submitBasicInput(std::optional<std::string> text) { KeyRoad(*this).submitBasicInput(std::move(text)); }

// ---------------------------------------------------------------------------
// Evaluation and the graph

void AppModel::insert(std::string_view text)
{
    // An active program takes the text as its input, and the calculator's expression stays
    // untouched.
    if (programActive()) {
        appendBasicInput(text);
        return;
    }
    // Tested before anything changes, so text that does not fit leaves the power state, the page
    // and a shown error as they are.
    if (!calculator_.fitsAppending(text))
        return;
    ChangeBatch batch(*this);
    publish(Part::calculator, poweredOn_, true);
    setPage(LCDPage::home);
    calculator_.clearError();
    calculator_.append(text);
}

void AppModel::evaluate()
{
    if (programActive()) {
        submitBasicInput(std::nullopt);
        return;
    }
    ChangeBatch batch(*this);
    // When this returns false, the page stays and nothing is saved.
    if (!calculator_.evaluate())
        return;
    setPage(LCDPage::home);
    // A refused line stays on the entry line with its error, unsaved.
    if (!calculator_.error())
        save();
}

void AppModel::zoom(double factor)
{
    // Also covers a notice set by save, so the views hear of the zoom and the notice together.
    ChangeBatch batch(*this);
    if (graph_.zoom(factor))
        save();
}

std::optional<double> AppModel::graphValue(const GraphFunction& function, double x) const
{
    return calculator_.graphValue(function, x);
}

// ---------------------------------------------------------------------------
// Saving and notebook files

void AppModel::blockSaving(std::string notice)
{
    persistence_.block();
    setNotice(std::move(notice));
}

// A failure that is a std::exception does not reach the caller: it becomes a notice, and the
// workspace in memory stays in use.
void AppModel::save()
{
    if (!persistence_.writable())
        return;
    ChangeBatch batch(*this);
    try {
        // Trimming comes before the snapshot, so the file receives the trimmed cells. It works on
        // the open notebook itself, which is why the user is told.
        if (notebook_.trimForPersistence())
            setNotice(std::string(plotsTrimmed));
        persistence_.write(snapshot());
    } catch (const std::exception& e) {
        // There is one notice at a time, so a failed write replaces the message about trimmed
        // plots set just above.
        setNotice(std::string(saveFailed) + e.what());
    }
}

// No batch is held while a file panel is open: its event loop goes on
// publishing (a running program, a cell's result) as it happens.
void AppModel::importNotebook()
{
    // Called even without panels, as importFrom takes a pointer; exportTo takes a reference, so
    // exportNotebook has to test first.
    if (notebook_.importFrom(filePanels_.get()))
        save();
}

void AppModel::exportNotebook()
{
    if (filePanels_)
        notebook_.exportTo(*filePanels_);
}

// ---------------------------------------------------------------------------
// Notebook cells and Python runs

void AppModel::addCell() { addExample({}); }

void AppModel::addExample(std::string source)
{
    ChangeBatch batch(*this);
    if (notebook_.appendCell(std::move(source)))
        save();
}

void AppModel::deleteCell(Uuid id)
{
    ChangeBatch batch(*this);
    if (notebook_.deleteCell(id))
        save();
}

void AppModel::runCell(Uuid id)
{
    // The counterpart of the runningCell test in runProgram: whichever was started first keeps the
    // other from starting.
    if (programActive()) {
        setNotice(std::string(programActiveForPython));
        return;
    }
    ChangeBatch batch(*this);
    // The result arrives on the runner's thread; it is handed to the main thread
    // and dropped there when the model is gone by then.
    QPointer<AppModel> self(this);
    // The guard is only moved on the runner's thread and only read on the main thread.
    notebook_.startRun(id, variables(), [self, id](CellRunOutcome outcome) mutable {
        // Without an application object there is no event loop to deliver the result, so it is
        // dropped.
        auto* app = QCoreApplication::instance();
        if (!app)
            return;
        // The application is the receiver because the model may be destroyed on the main thread
        // while this runs on the runner's. The guard is tested inside the queued call, on the main
        // thread, so the model cannot vanish between the test and finishCellRun.
        QMetaObject::invokeMethod(
            app,
            [self = std::move(self), id, outcome = std::move(outcome)]() mutable {
                if (self)
                    self->finishCellRun(id, std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

void AppModel::finishCellRun(Uuid id, CellRunOutcome outcome)
{
    ChangeBatch batch(*this);
    notebook_.finishRun(id, std::move(outcome), [this](const VariableTable& scalars, std::string& failure) {
        // The answer is refreshed only after a successful merge. On a refusal the false result
        // tells finishRun so, and failure is there to carry the reason.
        if (!calculator_.mergeVariables(scalars, failure))
            return false;
        calculator_.refreshAnswer();
        return true;
    });
    // Not tied to success: a run that failed, or whose variables were refused, is saved as well.
    save();
}

// ---------------------------------------------------------------------------
// Program library

void AppModel::openPrograms()
{
    ChangeBatch batch(*this);
    publish(Part::calculator, poweredOn_, true);
    setStudioVisible(true);
    setStudioTab(StudioTab::basic);
    // While a program is active its own screen opens instead of the list.
    setPage(programActive() ? LCDPage::program : LCDPage::programs);
}

void AppModel::createProgram(std::optional<std::string> name, std::string source)
{
    if (programActive())
        return;
    ChangeBatch batch(*this);
    auto id = library_.add(std::move(name), std::move(source));
    // Without an id there is no new program to select, so the selection, the page and the stored
    // workspace stay as they are.
    if (!id)
        return;
    setSelectedProgram(*id);
    // Opens a batch inside this one; nothing is announced until the outer batch closes, after the
    // save.
    openPrograms();
    save();
}

void AppModel::renameProgram(Uuid id, std::string_view name)
{
    if (programActive())
        return;
    ChangeBatch batch(*this);
    if (library_.rename(id, name))
        save();
}

void AppModel::deleteProgram(Uuid id)
{
    if (programActive())
        return;
    ChangeBatch batch(*this);
    library_.remove(id);
    save();
}

// Does not call save: the new source is stored the next time something else saves the workspace.
void AppModel::updateProgramSource(Uuid id, std::string source)
{
    if (programActive())
        return;
    ChangeBatch batch(*this);
    library_.updateSource(id, std::move(source));
}

std::string AppModel::availableProgramName(std::string_view wished) const { return library_.availableName(wished); }

void AppModel::importProgram()
{
    if (programActive() || !filePanels_)
        return;
    auto path = library_.chooseSource(*filePanels_);
    // A program may have started while the panel was open.
    if (!path || programActive())
        return;
    ChangeBatch batch(*this);
    // createProgram selects the program, opens its page and saves; a file that could not be loaded
    // changes none of these.
    if (auto loaded = library_.load(*path))
        createProgram(std::move(loaded->name), std::move(loaded->source));
}

void AppModel::exportProgram()
{
    if (filePanels_)
        library_.exportTo(*filePanels_);
}

// ---------------------------------------------------------------------------
// TI-BASIC runs

void AppModel::runProgram(std::optional<Uuid> id)
{
    if (programActive())
        return;
    if (runningCell()) {
        setNotice(std::string(cellRunningForBasic));
        return;
    }
    // An id given by the caller wins over the selection.
    std::optional<Uuid> wanted = id ? id : selectedProgram();
    if (!wanted)
        return;
    const TIBasicProgram* found = library_.find(*wanted);
    if (!found)
        return;
    // A copy, because found points into the library, and the program has to stay usable whatever
    // the steps below do there.
    TIBasicProgram program = *found;

    ChangeBatch batch(*this);
    runner_.prepare(program.name);
    setSelectedProgram(program.id);
    // A modifier left on would carry over to the first key pressed for the program.
    publish(Part::calculator, second_, false);
    publish(Part::calculator, alpha_, false);
    openPrograms();
    // openPrograms picks its page by programActive, which need not hold before start, so the
    // program page is set outright.
    setPage(LCDPage::program);
    // Comes last, so that the program starts with its page, selection and key modifiers already in
    // place.
    runner_.start(program, programs());
}

void AppModel::stopProgram()
{
    ChangeBatch batch(*this);
    // Saves only when stop reports true.
    if (runner_.stop())
        save();
}

void AppModel::resumeProgram()
{
    ChangeBatch batch(*this);
    runner_.resume();
}

} // namespace kx57
