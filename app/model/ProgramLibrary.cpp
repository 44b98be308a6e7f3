/*
 * Holds the list of TI-BASIC programs and the id of the selected one, and reads or writes single
 * programs as source files. Adding, renaming, editing and replacing each build a complete
 * candidate list, check it against the store's rules and publish it only when it passes, so a
 * refusal leaves the current list untouched and shows the reason as a notice. The selection is an
 * id rather than a position: it survives reordering, and when no program carries it, lookups give
 * nothing.
 */
#include "app/model/ProgramLibrary.h"

#include "base/IndexedText.h"
#include "base/Unicode.h"
#include "core/basic/TIBasicExamples.h"
#include "core/basic/TIBasicStore.h"
#include "core/engine/CalculatorVariables.h"

#include <algorithm>
#include <exception>

namespace kx57 {

namespace {

constexpr std::string_view programSourceMessage = "Choose TI-BASIC source text (.txt or .tibasic).";

} // namespace

ProgramLibrary::ProgramLibrary(Outlet out) : out_(out), programs_(TIBasicExamples::programs()) {}

// Returns a copy, so the caller can keep it while the list changes.
std::optional<TIBasicProgram> ProgramLibrary::activeProgram() const
{
    if (!selectedProgram_)
        return std::nullopt;
    if (const TIBasicProgram* p = find(*selectedProgram_))
        return *p;
    return std::nullopt;
}

// The pointer leads into the list itself and is good only until the list next changes.
const TIBasicProgram* ProgramLibrary::find(Uuid id) const
{
    for (const auto& p : programs_)
        if (p.id == id)
            return &p;
    return nullptr;
}

void ProgramLibrary::selectFirst()
{
    // Assigned directly, without publishing. An empty library leaves the selection as it was.
    if (!programs_.empty())
        selectedProgram_ = programs_.front().id;
}

void ProgramLibrary::setSelectedProgram(std::optional<Uuid> id) { out_.publish(selectedProgram_, id); }

// Turns the store's exception into a notice and false, so callers need only return early.
bool ProgramLibrary::validate(const std::vector<TIBasicProgram>& library)
{
    try {
        TIBasicStore::validate(library);
        return true;
    } catch (const std::exception& e) {
        out_.notify(std::string(e.what()));
        return false;
    }
}

void ProgramLibrary::setPrograms(std::vector<TIBasicProgram> programs)
{
    if (!validate(programs))
        return;
    out_.publish(programs_, std::move(programs));
}

std::optional<Uuid> ProgramLibrary::add(std::optional<std::string> name, std::string source)
{
    // A given name is used as it stands and must pass validation; only a missing one is made to
    // fit.
    TIBasicProgram program{Uuid::random(), name ? std::move(*name) : availableName("NEW"), std::move(source)};
    auto library = programs_;
    library.push_back(program);
    if (!validate(library))
        return std::nullopt;
    out_.publish(programs_, std::move(library));
    return program.id;
}

bool ProgramLibrary::rename(Uuid id, std::string_view name)
{
    std::string cleaned = CalculatorVariables::uppercasedName(Unicode::trimmed(name, Unicode::isWhiteSpace));
    // The name can be moved out because change calls the edit at most once.
    return change(id, [&](TIBasicProgram& program) { program.name = std::move(cleaned); });
}

void ProgramLibrary::remove(Uuid id)
{
    out_.edit(programs_, [&](auto& list) { std::erase_if(list, [&](const TIBasicProgram& p) { return p.id == id; }); });
    // Runs after the removal, so the front is a program that remains. Removing an unselected
    // program keeps the selection.
    if (selectedProgram_ == id)
        setSelectedProgram(programs_.empty() ? std::nullopt : std::optional<Uuid>(programs_.front().id));
}

void ProgramLibrary::updateSource(Uuid id, std::string source)
{
    change(id, [&](TIBasicProgram& program) { program.source = std::move(source); });
}

bool ProgramLibrary::change(Uuid id, const std::function<void(TIBasicProgram&)>& edit)
{
    // The edit works on a copy because the rules judge the whole library; a refused copy is simply
    // dropped.
    auto library = programs_;
    auto found = std::find_if(library.begin(), library.end(), [&](const TIBasicProgram& p) { return p.id == id; });
    if (found == library.end())
        return false;
    edit(*found);
    if (!validate(library))
        return false;
    out_.publish(programs_, std::move(library));
    return true;
}

// Keeps letters, digits and theta, makes sure the name starts with a letter or theta, and cuts it
// to eight characters. "2-FAST.GAME" loses its punctuation, gains a leading P and becomes
// "P2FASTGA". If that is taken, a number replaces the tail: "P2FASTG1" first, and "P2FAST10" once
// the number has two digits.
std::string ProgramLibrary::availableName(std::string_view wished) const
{
    static const std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const std::string_view digits = "0123456789";
    static const std::string_view theta = "\u03B8";

    std::string upper = CalculatorVariables::uppercasedName(wished);
    // Theta takes two bytes in UTF-8, so counting or cutting by bytes could split it.
    std::vector<std::string> kept; // one entry per character
    for (auto cluster : IndexedText(upper)) {
        // The size test drops a letter that carries a combining accent, whose first byte alone
        // would pass.
        bool allowed = cluster == theta ||
                       (cluster.size() == 1 && (letters.find(cluster[0]) != std::string_view::npos ||
                                                digits.find(cluster[0]) != std::string_view::npos));
        if (allowed)
            kept.emplace_back(cluster);
    }
    // Covers a wish with nothing usable in it, which becomes "P", as well as a leading digit.
    if (kept.empty() || (kept.front() != theta && letters.find(kept.front()[0]) == std::string_view::npos))
        kept.insert(kept.begin(), "P");
    // Cut after the P goes in, so that it counts towards the eight.
    if (kept.size() > 8)
        kept.resize(8);

    auto taken = [&](const std::string& name) {
        return std::any_of(programs_.begin(), programs_.end(), [&](const TIBasicProgram& p) { return p.name == name; });
    };
    auto join = [&](std::size_t count) {
        std::string text;
        // A name shorter than the count is used whole: "NEW" with room for seven characters gives
        // "NEW1".
        for (std::size_t i = 0; i < std::min(count, kept.size()); ++i)
            text += kept[i];
        return text;
    };
    std::string candidate = join(kept.size());
    if (!taken(candidate))
        return candidate;
    // The number has at most four digits, so at least four places stay for the name and the
    // subtraction cannot wrap.
    for (int n = 1; n <= 1000; ++n) {
        std::string number = std::to_string(n);
        std::string name = join(8 - number.size()) + number;
        if (!taken(name))
            return name;
    }
    return "NEW";
}

std::optional<std::filesystem::path> ProgramLibrary::chooseSource(FilePanels& panels) const
{
    FilePanelRequest request{FilePanelRequest::Kind::programSource, {"txt", "tibasic"},
                             std::string(programSourceMessage), {}};
    return panels.chooseFileToOpen(request);
}

// Only reads the file; the library is not changed, and adding the program is left to the caller.
std::optional<TIBasicProgram> ProgramLibrary::load(const std::filesystem::path& path)
{
    std::string name = availableName(path.stem().string());
    try {
        return TIBasicStore::load(path, name);
    } catch (const std::exception& e) {
        out_.notify(std::string(e.what()));
        return std::nullopt;
    }
}

void ProgramLibrary::exportTo(FilePanels& panels)
{
    // Checked before the panel opens, so the user is not asked for a place when nothing is
    // selected.
    if (!activeProgram())
        return;
    FilePanelRequest request{FilePanelRequest::Kind::programSource, {"txt"}, {}, activeProgram()->name + ".txt"};
    auto path = panels.chooseFileToSave(request);
    if (!path)
        return;
    // The selection may have changed while the panel was open: write what is selected now.
    auto program = activeProgram();
    if (!program)
        return;
    try {
        TIBasicStore::save(*program, *path);
    } catch (const std::exception& e) {
        out_.notify(std::string(e.what()));
    }
}

} // namespace kx57
