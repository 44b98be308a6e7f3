#pragma once

#include <exception>
#include <string>

namespace kx57 {

// Base of every error this system throws: what() is the text shown to the user.
class Error : public std::exception {
public:
    explicit Error(std::string displayText) : text_(std::move(displayText)) {}

    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& errorDescription() const noexcept { return text_; }

private:
    std::string text_;
};

// A file could not be read or written; the text says which step failed.
class FileError : public Error {
public:
    using Error::Error;
};

} // namespace kx57
