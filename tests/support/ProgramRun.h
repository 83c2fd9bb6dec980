// RunProgram: one of the project's programs run as people run it — a
// separate process in a given directory, with its output captured and its
// environment adjusted. A program still running after the time limit is
// killed and reported as such, so that a hanging program fails the test
// instead of stalling the suite.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct CProgramRun {
    int m_status = -1;          // exit status; -1 when the process did not exit normally
    bool m_crashed = false;     // ended by a signal it did not get from us
    bool m_timedOut = false;    // still running at the limit, then killed
    std::chrono::milliseconds m_elapsed{0};
    std::string m_out, m_err;
};

struct CProgramEnvironment {
    std::vector<std::string> m_set;    // NAME=VALUE entries added or replacing the inherited ones
    std::vector<std::string> m_unset;  // NAMEs removed from the inherited environment
};

namespace program_run_detail {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

inline std::vector<std::string> BuildEnvironment(const CProgramEnvironment& changes) {
    std::vector<std::string> environment(changes.m_set);
    for (char** entry = environ; *entry; ++entry) {
        std::string name = NameOf(*entry);
        bool dropped = false;
        for (const std::string& unset : changes.m_unset) dropped |= unset == name;
        for (const std::string& set : changes.m_set) dropped |= NameOf(set) == name;
        if (!dropped) environment.emplace_back(*entry);
    }
    return environment;
}

}  // namespace program_run_detail

// Runs `program` with `arguments` in `dir`; stdout.txt and stderr.txt of
// `dir` receive its output. With `terminateAfter`, the program is asked to
// end (SIGTERM, as Ctrl+C in a terminal would) once that time has passed:
// for programs that run until they are closed.
inline CProgramRun RunProgram(const std::string& program, const std::filesystem::path& dir,
                              const std::vector<std::string>& arguments, const CProgramEnvironment& changes = {},
                              std::chrono::seconds limit = std::chrono::seconds(120),
                              std::chrono::milliseconds terminateAfter = std::chrono::milliseconds(0)) {
    using namespace program_run_detail;
    std::filesystem::path outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
    std::vector<std::string> environment = BuildEnvironment(changes);
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    CProgramRun result;
    int status = 0;
    bool terminated = false;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) break;
        if (terminateAfter.count() > 0 && !terminated && std::chrono::steady_clock::now() - start > terminateAfter) {
            kill(child, SIGTERM);
            terminated = true;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            result.m_timedOut = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.m_elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (WIFEXITED(status)) result.m_status = WEXITSTATUS(status);
    result.m_crashed = WIFSIGNALED(status) && !result.m_timedOut;
    result.m_out = ReadAll(outPath);
    result.m_err = ReadAll(errPath);
    return result;
}
