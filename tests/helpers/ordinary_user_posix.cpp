#include "helpers/ordinary_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace quillfader::testing {
namespace {

bool dropToOrdinaryUser() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(ordinaryGid) == 0 &&
           ::setuid(ordinaryUid) == 0 && ::geteuid() == ordinaryUid;
}

}  // namespace

std::optional<std::string> whyNoOrdinaryUser() {
    const std::string failure = asOrdinaryUser(
        [] { return ::geteuid() == 0 ? std::string("still root after the drop") : std::string(); });
    if (failure.empty()) return std::nullopt;
    return "cannot run as uid " + std::to_string(ordinaryUid) + ": " + failure;
}

void handToOrdinaryUser(const std::filesystem::path& folder) {
    if (::geteuid() != 0) return;
    auto give = [](const std::filesystem::path& path) {
        if (::lchown(path.c_str(), ordinaryUid, ordinaryGid) != 0)
            throw std::filesystem::filesystem_error(
                "lchown", path, std::error_code(errno, std::generic_category()));
    };
    give(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        give(entry.path());
}

std::string asOrdinaryUser(const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        const int cause = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::string("fork: ") + std::strerror(cause);
    }
    if (child == 0) {
        ::close(report[0]);
        std::string failure;
        if (!dropToOrdinaryUser()) {
            failure = std::string("setuid: ") + std::strerror(errno);
        } else {
            try {
                failure = body();
            } catch (const std::exception& error) {
                failure = std::string("exception: ") + error.what();
            } catch (...) {
                failure = "an exception";
            }
        }
        for (std::size_t done = 0; done < failure.size();) {
            const ssize_t n = ::write(report[1], failure.data() + done, failure.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no atexit handlers or gtest teardown in the child
    }
    ::close(report[1]);
    std::string failure;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n > 0)
            failure.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure += (failure.empty() ? "" : "; ") +
                   std::string("the child ended abnormally, status ") + std::to_string(status);
    return failure;
}

}  // namespace quillfader::testing
