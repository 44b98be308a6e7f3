#pragma once

#include "base/Uuid.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kx57::testing {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() : path_(std::filesystem::temp_directory_path() / ("kx57-shell-" + Uuid::random().string()))
    {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path workspace() const { return path_ / "KX57" / "workspace.json"; }

private:
    std::filesystem::path path_;
};

// What a run of the application printed and how it ended.
struct ProcessRun {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The application binary, built beside the test binaries with kernel.py.
inline std::string applicationPath()
{
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/kx57")).toStdString();
}

// Runs the application headless, with a data folder of its own so that no
// run can touch the user's workspace.
inline ProcessRun runApplication(const std::vector<std::string>& arguments, const std::filesystem::path& dataFolder,
                                 int timeoutMs = 60000,
                                 const std::vector<std::pair<QString, QString>>& extraEnvironment = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extraEnvironment)
        environment.insert(name, value);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dataFolder.string()));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(dataFolder.string()));
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    process.start(QString::fromStdString(applicationPath()), list);
    ProcessRun run;
    if (!process.waitForStarted(10000))
        return run;
    run.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace kx57::testing
