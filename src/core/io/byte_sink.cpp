/*
 * Collects a writer's bytes in one of two places. MemorySink grows a vector, and FileSink writes
 * into the stream of an AtomicFile, passing Open and Commit straight on to it. FileSink's Write
 * needs Open to have succeeded first.
 */
#include "core/io/byte_sink.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/io/file_system.h"

namespace brevik {

Status MemorySink::Write(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return {};
}

FileSink::FileSink(std::string target, InputPaths inputs, Placement placement)
    : target_(target), file_(std::move(target), std::move(inputs), placement) {}

Status FileSink::Open() {
    return file_.Open();
}

Status FileSink::Write(std::span<const std::uint8_t> bytes) {
    // An empty span succeeds even before Open.
    if (bytes.empty()) return {};
    if (!file_.Stream()) return Failure("Could not write " + TargetText(target_));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.Stream()) != bytes.size()) {
        return Failure("Could not write " + TargetText(target_) + ": " + ErrorText(errno));
    }
    return {};
}

Status FileSink::Commit() {
    return file_.Commit();
}

}  // namespace brevik
