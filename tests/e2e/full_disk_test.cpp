// A sparse book on a disk with no room left: the scripts' tails lie in holes
// that a write would have to fill. The run sets the room aside before it
// writes, so it fails with "Disk full" and leaves every script as it was,
// and the command file stays.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "helpers/failure_report.h"
#include "helpers/ordinary_user.h"
#include "helpers/started_program.h"
#include "helpers/tagged_book.h"
#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

using testing::Bytes;

// A small tmpfs of its own, mounted over a folder; gone with the object.
class SmallDisk {
  public:
    explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directory(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=256k") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

TEST(FullDisk, SparseBookIsReportedAndLeftAsItWas) {
    testing::TempDir dir;
    SmallDisk disk(dir.path() / "disk");
    if (!disk.mounted()) GTEST_SKIP() << testing::refusedHere("mount a tmpfs", disk.why());

    // Three scripts of 20000 bytes in a book of 1 MiB that is all hole but
    // for the pages of their heads.
    const std::string book = (dir.path() / "disk" / "tagged.tbk").string();
    {
        std::ofstream out(book, std::ios::binary);
        out << "0123456789abcdef";
    }
    std::filesystem::resize_file(book, 1 << 20);
    for (std::int64_t at : {100000, 400000, 700000}) {
        Bytes head(12);
        testing::placeScript(head, 0, 20000);
        std::fstream file(book, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(at);
        file.write(reinterpret_cast<const char*>(head.data()), 12);
    }
    const Bytes original = dir.read("disk/tagged.tbk");
    // Then the disk is filled up.
    {
        std::ofstream filler(dir.path() / "disk" / "filler", std::ios::binary);
        const std::string page(4096, 'f');
        while (filler.write(page.data(), page.size()) && filler.flush()) {
        }
    }
    dir.write("!!!!!!!!.!!C",
              "[Quillfader]\r\nOldName=a.tbk\r\nNewName=disk/tagged.tbk\r\nTaggedObjs=3\r\n");

    testing::StartedProgram run({QUILLFADER_PATH}, {.folder = dir.path(), .output = ".stdout"});
    testing::ChildEnd end = run.waitFor(std::chrono::seconds(60));
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(testing::shellStatus(end.status), 0);
    Bytes out = dir.read(".stdout");
    EXPECT_EQ(
        testing::withAddressesMasked(std::string(out.begin(), out.end())),
        "Shareware Quillfader - V1.3\r\nWorking.....\r\n" + testing::maskedReport("Disk full"));
    EXPECT_TRUE(dir.read("disk/tagged.tbk") == original);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

}  // namespace
}  // namespace quillfader
