#include "tools/book_maker.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "patcher/tag_marker.h"

namespace quillfader::tools {
namespace {

class BookWriter {
  public:
    BookWriter(const std::string& path, std::uint64_t seed, Filler filler)
        : out_(path, std::ios::binary | std::ios::trunc), random_(seed), filler_(filler) {
        if (!out_) throw std::runtime_error("cannot write " + path);
    }

    void filler(std::uint64_t count) {
        while (count > 0) {
            std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk_.size()));
            for (std::size_t i = 0; i < piece; i += 8) {
                std::uint64_t r = random_();
                for (std::size_t b = 0; b < 8 && i + b < piece; ++b)
                    chunk_[i + b] = static_cast<char>(r >> (8 * b));
            }
            // No "-" in the head: there it would end the scan at once (error 63).
            std::size_t head = written_ < 16 ? std::min<std::size_t>(16 - written_, piece) : 0;
            for (std::size_t i = 0; i < head; ++i)
                if (chunk_[i] == '-') chunk_[i] = '+';
            if (filler_ == Filler::Dashes)
                std::fill(chunk_.begin() + head, chunk_.begin() + piece, '-');
            put(chunk_.data(), piece);
            count -= piece;
        }
    }
    void put(const char* bytes, std::size_t count) {
        out_.write(bytes, static_cast<std::streamsize>(count));
        written_ += count;
    }
    std::uint64_t written() const { return written_; }
    std::mt19937_64& random() { return random_; }
    void finish() {
        out_.close();
        if (!out_) throw std::runtime_error("cannot finish the book");
    }

  private:
    std::ofstream out_;
    std::mt19937_64 random_;
    Filler filler_;
    std::vector<char> chunk_ = std::vector<char>(1 << 16);
    std::uint64_t written_ = 0;
};

}  // namespace

std::vector<PlacedScript> writeBook(const std::string& path, const BookPlan& plan) {
    if (plan.minLength < 10 || plan.maxLength < plan.minLength || plan.maxLength > 65535)
        throw std::invalid_argument("script lengths must lie from 10 to 65535");
    if (plan.scripts < 0) throw std::invalid_argument("the number of scripts cannot be negative");
    // Each script sits at a random place inside a slot of its own.
    std::uint64_t slot =
        plan.scripts == 0 ? 0 : (plan.size > 16 ? (plan.size - 16) / plan.scripts : 0);
    if (plan.scripts > 0 && slot < static_cast<std::uint64_t>(plan.maxLength) + 2)
        throw std::invalid_argument("the book is too small for that many scripts");

    BookWriter book(path, plan.seed, plan.filler);
    std::uniform_int_distribution<int> lengths(plan.minLength, plan.maxLength);
    const Text marker = tagMarker();
    std::vector<PlacedScript> placed;
    for (int s = 0; s < plan.scripts; ++s) {
        int length = lengths(book.random());
        std::uint64_t slack = slot - static_cast<std::uint64_t>(length) - 2;
        std::uint64_t wordAt =
            16 + s * slot + std::uniform_int_distribution<std::uint64_t>(0, slack)(book.random());
        book.filler(wordAt - book.written());
        char word[2] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
        book.put(word, 2);
        placed.push_back({book.written(), length});
        book.put(marker.data(), marker.size());
        book.filler(static_cast<std::uint64_t>(length) - marker.size());
    }
    book.filler(plan.size - std::min(plan.size, book.written()));
    book.finish();
    return placed;
}

void writeCommandFile(const std::string& path, const CommandPlan& plan) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "[Quillfader]\r\n"
        << "OldName=" << plan.oldName << "\r\n"
        << "NewName=" << plan.newName << "\r\n"
        << "TaggedObjs=" << plan.taggedObjs << "\r\n";
    if (!plan.message.empty()) out << "Message=" << plan.message << "\r\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace quillfader::tools
