// A detached tmux session, of 80x25 cells unless asked otherwise, in which
// the program runs on a real terminal; its screen is read back with
// capture-pane.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quillfader::testing {

inline std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), got);
    ::pclose(pipe);
    return out;
}

inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell command that sets the terminal's title: the terminal shows it only
// after all that was written before it, so it marks a point in the output.
inline std::string titleCommand(const std::string& title) {
    return "printf '\\033]2;%s\\033\\\\' " + shellQuote(title);
}

inline bool haveTmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class TmuxSession {
  public:
    // Runs the shell command in a new session.
    explicit TmuxSession(const std::string& command, int columns = 80, int rows = 25) {
        static int count = 0;
        socket_ = "qf-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
        tmux("-f /dev/null new-session -d " + sizeArguments(columns, rows) + " -s main " +
             shellQuote(command));
    }
    ~TmuxSession() { tmux("kill-server"); }

    // The 25 rows as text without trailing blanks, or with their escape
    // sequences.
    std::vector<std::string> rows(bool withEscapes = false) {
        std::vector<std::string> lines;
        std::istringstream in(
            tmux(std::string("capture-pane -p ") + (withEscapes ? "-e " : "") + "-t main"));
        for (std::string line; std::getline(in, line);) {
            if (!withEscapes) line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        lines.resize(25);
        return lines;
    }
    void sendKeys(const std::string& keys) { tmux("send-keys -t main " + keys); }
    void resize(int columns, int rows) {
        tmux("resize-window -t main " + sizeArguments(columns, rows));
    }
    std::string format(const std::string& f) {
        std::string out = tmux("display-message -p -t main " + shellQuote(f));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Waits for the condition until the deadline; false when it passes first.
    bool waitFor(const std::function<bool()>& condition, int seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return condition();
    }
    // Waits for the text on the row (1-based), or on any row when row is 0.
    bool waitForText(int row, const std::string& text, int seconds = 20) {
        return waitFor(
            [&] {
                auto shown = rows();
                if (row > 0)
                    return shown[static_cast<std::size_t>(row - 1)].find(text) != std::string::npos;
                for (const auto& line : shown)
                    if (line.find(text) != std::string::npos) return true;
                return false;
            },
            seconds);
    }
    // Waits for the title that titleCommand sets.
    bool waitForTitle(const std::string& title) {
        return waitFor([&] { return format("#{pane_title}") == title; });
    }
    // True when the condition holds all through the time: for what must not
    // happen, such as the program ending before a key comes.
    bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds time) {
        auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            if (!condition()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }

  private:
    static std::string sizeArguments(int columns, int rows) {
        return "-x " + std::to_string(columns) + " -y " + std::to_string(rows);
    }
    std::string tmux(const std::string& arguments) {
        // A tmux that hangs fails the wait instead of holding the test.
        return shellOutput("timeout 20 tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
    }
    std::string socket_;
};

}  // namespace quillfader::testing
