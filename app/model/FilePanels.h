#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kx57 {

// What a modal file panel is asked to show.
struct FilePanelRequest {
    enum class Kind { notebook, programSource };
    Kind kind = Kind::notebook;
    std::vector<std::string> allowedExtensions; // without the dot: "json", "txt", "tibasic"
    std::string message;                        // shown in the panel; may be empty
    std::string proposedName;                   // save panels only
};

// The open and save panels the model runs. The window gives file dialogs; tests
// give a scripted one. A panel may run a nested event loop before it returns.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    // One file to read; absent when the user cancels.
    virtual std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) = 0;
    // A location to write; absent when the user cancels.
    virtual std::optional<std::filesystem::path> chooseFileToSave(const FilePanelRequest& request) = 0;
};

} // namespace kx57
