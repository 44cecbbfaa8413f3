#include "helpers/ordinary_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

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

std::string refusedHere(const std::string& what, const std::string& said) {
    if (::geteuid() != 0) return "needs root: " + what + " (" + said + ")";
    return "cannot " + what + " here: " + said;
}

ReachableCopies::ReachableCopies(const std::vector<std::filesystem::path>& files) {
    namespace fs = std::filesystem;
    std::string name = "/tmp/qf-reach-XXXXXX";
    if (!::mkdtemp(name.data()))
        throw fs::filesystem_error("mkdtemp", name,
                                   std::error_code(errno, std::generic_category()));
    folder_ = name;
    // mkdtemp leaves the folder to its owner alone.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    for (const fs::path& file : files) {
        fs::copy_file(file, of(file), fs::copy_options::overwrite_existing);
        fs::permissions(of(file),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read |
                            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    }
}

ReachableCopies::~ReachableCopies() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string ReachableCopies::of(const std::filesystem::path& original) const {
    return (folder_ / original.filename()).string();
}

}  // namespace quillfader::testing
