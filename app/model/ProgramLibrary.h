#pragma once

#include "app/model/FilePanels.h"
#include "app/model/Publisher.h"
#include "base/Uuid.h"
#include "core/basic/TIBasicProgram.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx57 {

// The TI-BASIC programs the workspace keeps, and which one is selected. Every
// change goes through the library's rules; a refusal shows their reason.
class ProgramLibrary {
public:
    explicit ProgramLibrary(Outlet out);

    const std::vector<TIBasicProgram>& programs() const { return programs_; }
    const std::optional<Uuid>& selectedProgram() const { return selectedProgram_; }
    std::optional<TIBasicProgram> activeProgram() const;
    const TIBasicProgram* find(Uuid id) const;

    // What a saved workspace held, taken before anyone listens.
    void restore(std::vector<TIBasicProgram> programs) { programs_ = std::move(programs); }
    void selectFirst();

    void setSelectedProgram(std::optional<Uuid> id);
    void setPrograms(std::vector<TIBasicProgram> programs);
    // A new program at the end (named from "NEW" when no name is given); its id, or none when refused.
    std::optional<Uuid> add(std::optional<std::string> name, std::string source);
    bool rename(Uuid program, std::string_view name);
    void remove(Uuid program);
    void updateSource(Uuid program, std::string source);
    // A free name the library accepts, made from the wished one.
    std::string availableName(std::string_view wished) const;

    // A program source file chosen by the user; none when cancelled.
    std::optional<std::filesystem::path> chooseSource(FilePanels& panels) const;
    // The file's program, named after the file; none, with a notice, when unreadable.
    std::optional<TIBasicProgram> load(const std::filesystem::path& path);
    // Writes the selected program where the user chooses.
    void exportTo(FilePanels& panels);

private:
    bool validate(const std::vector<TIBasicProgram>& library);
    // Applies `change` to a copy of the library and publishes it if the library
    // rules accept it; false when the program is gone or refused.
    bool change(Uuid id, const std::function<void(TIBasicProgram&)>& edit);

    Outlet out_;
    std::vector<TIBasicProgram> programs_;
    std::optional<Uuid> selectedProgram_;
};

} // namespace kx57
