#pragma once
// A long output file written as it is made, by a thread of its own: the bytes go in large
// blocks to the OutputFile (a temporary renamed into place at commit), and the file system's
// work on them overlaps the making of the next ones. A few blocks wait at most, so a file of
// any length takes little memory.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "formats/output_file.h"

namespace formats {

class OutputStream {
  public:
    // Opens the file as OutputFile does; check ok().
    explicit OutputStream(std::string path, OutputKind kind = OutputKind::data);
    ~OutputStream();  // abandons the file unless committed
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // False once a write has failed (the thread may find that a few blocks later than the
    // write that failed); writes after it are ignored.
    bool ok() const;
    // The first failure, as OutputFile says it; valid once ok() is false.
    std::string error() const;
    // Whether write_at can reach back into the file (not on a pipe).
    bool seekable() const { return seekable_; }

    void write(const void* data, size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // As OutputFile::write_at, once every byte written before it is in the file.
    void write_at(uint64_t offset, std::string_view bytes);
    // Writes what is left, then commits the file; false with error() set on any failure.
    bool commit();

  private:
    using Block = std::vector<char>;
    void hand_over_block();
    void wait_until_written();
    void write_blocks();

    OutputFile file_;
    bool seekable_ = false;
    Block filling_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> waiting_;  // handed over, not yet written
    std::vector<Block> spare_;   // written, kept for reuse
    bool writing_ = false;       // the thread holds a block
    bool failed_ = false;
    bool closing_ = false;
    std::thread writer_;
};

}  // namespace formats
