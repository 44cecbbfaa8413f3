// Runs part of a test as an ordinary user, so that a permission check bites
// even when the suite runs as root, as CI does: a forked child drops to the
// unprivileged uid and gid 65534 before the body runs. POSIX only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillfader::testing {

inline constexpr uid_t ordinaryUid = 65534;
inline constexpr gid_t ordinaryGid = 65534;

// Why a body cannot run as an ordinary user here; nothing when it can.
// As an ordinary user already, the body simply runs in the child.
std::optional<std::string> whyNoOrdinaryUser();

// Gives the folder and everything in it to the ordinary user (as root; as an
// ordinary user the test owns them already).
void handToOrdinaryUser(const std::filesystem::path& folder);

// Runs the body in a forked child as the ordinary user. The body returns
// what went wrong, empty when nothing did; so does this, with the child's
// own failure (a drop refused, a crash, an exception) spelled out.
std::string asOrdinaryUser(const std::function<std::string()>& body);

// Why a test skips when the system refuses what it must do (`what`, such as
// "mount a tmpfs"), with the system's words: one line that begins "needs
// root:" when the suite runs as another user.
std::string refusedHere(const std::string& what, const std::string& said);

// Copies of files in a fresh folder under /tmp that every user may enter, so
// that the ordinary user reaches them wherever the originals lie, as in a
// clone under a mode-700 home; the folder goes with the object.
class ReachableCopies {
  public:
    explicit ReachableCopies(const std::vector<std::filesystem::path>& files);
    ~ReachableCopies();
    ReachableCopies(const ReachableCopies&) = delete;
    ReachableCopies& operator=(const ReachableCopies&) = delete;

    // The copy of the file at `original`.
    std::string of(const std::filesystem::path& original) const;

  private:
    std::filesystem::path folder_;
};

}  // namespace quillfader::testing
